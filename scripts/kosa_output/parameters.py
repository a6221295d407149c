"""The namelist groups kosa reads, in order, with their variables and types."""

# The type of each variable: "i" integer, "r" real, "c" text.
GROUPS = {
    "experiment": {"casename": "c"},
    "grid_run": {"nx": "i", "nz": "i", "dx": "r", "dz": "r", "dt": "r", "timend": "r", "plot": "r"},
    "framework": {"ipressure": "i", "ianelastic": "i", "csnd": "r", "pgf_theta": "c", "lateral": "c", "fcor": "r"},
    "numerics": {"byteswap": "r", "cstar": "r", "dkx": "r", "dkz": "r", "eps": "r", "advect_theta": "c",
                 "advect_momentum": "c", "damp_depth": "r", "damp_time": "r", "damp_width": "r"},
    "environ": {"bvpbl": "r", "pbld": "r", "bvtropo": "r", "tropo": "r", "bvstrat": "r", "psurf": "r",
                "usurf": "r", "shear1": "r", "sdepth1": "r", "shear2": "r", "sdepth2": "r", "shear3": "r"},
    "thermal": {"ithermal": "i", "delt": "r", "radx": "r", "radz": "r", "zcnt": "r", "xcnt": "r", "ishape": "i"},
    "surface_flux": {"ishflux": "i", "tdelt": "r", "icoast": "i", "cdh": "r", "irand": "i"},
    "streamfunction": {"istrfcn": "i", "s_repeat": "r", "s_ampl": "r", "s_znaught": "r", "s_hwavel": "r",
                       "s_vwavel": "r", "s_period": "r"},
    "atmos_heat_source": {"ihsrc": "i", "h_ampl": "r", "h_radius_x": "r", "h_radius_z": "r",
                          "h_center_z": "r", "h_freq": "r", "h_modes": "r"},
    "rotunno_seabreeze": {"iseabreeze": "i", "sb_ampl": "r", "sb_x0": "r", "sb_z0": "r", "sb_period": "r",
                          "sb_latitude": "r", "sb_linear": "r"},
    "cooling_zone": {"icoolzone": "i", "cz_ampl": "r", "cz_rightedge": "r", "cz_depth": "r", "cz_width": "r",
                     "cz_coolrate": "r"},
}


def group_of(name):
    """The group that holds the namelist variable `name`, or None."""
    for group, variables in GROUPS.items():
        if name in variables:
            return group
    return None


def split_attribute_name(name, groups=None):
    """(group, variable) of a NetCDF attribute named after a namelist
    variable, "grid_run_nx" or the older "grid_run.nx"; None for any other
    attribute.  Group names hold underscores themselves, so the group is the
    longest known group name the attribute begins with."""
    groups = groups or GROUPS
    if "." in name:
        group, _, variable = name.partition(".")
        return (group, variable) if group in groups else None
    best = None
    for group in groups:
        if name.startswith(group + "_") and (best is None or len(group) > len(best)):
            best = group
    return (best, name[len(best) + 1:]) if best else None

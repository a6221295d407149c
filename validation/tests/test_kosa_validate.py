"""Tests of the validation code: the output reader on a real kosa run, the
measurements on fields with known answers, and the sea-breeze theory's two
forms against each other.  KOSA_RUN_DIR names a directory holding the
default case's testcase.ctl/.dat (tests/scripts/validate.sh makes it)."""

import os

# One thread for numpy's linear algebra: the arrays are small, and threads only
# contend with the model runs and with each other.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import math
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from kosa_validate import checks, convergence, gravity_wave_euler, measures, physics, time_filter  # noqa: E402
from kosa_validate.namelist import variant  # noqa: E402
from kosa_validate.run import Run  # noqa: E402
from kosa_validate.seabreeze_discrete import sounding, u_amplitude_discrete  # noqa: E402
from kosa_validate.seabreeze_theory import Parameters, u_amplitude_fourier, u_amplitude_green  # noqa: E402


class ReaderOnTheDefaultRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.output = Run(os.path.join(os.environ["KOSA_RUN_DIR"], "testcase.ctl"))

    def test_grid_and_times(self):
        r = self.output
        self.assertEqual((r.nx, r.nz, r.dx, r.dz), (101, 84, 1000.0, 250.0))
        self.assertEqual(r.nt_read, 25)
        self.assertEqual(r.times[-1], 7200.0)
        self.assertEqual(r.x[0], -49000.0)  # column 2, the centre column is 51
        self.assertEqual(r.x[-1], 49000.0)
        self.assertAlmostEqual(r.z[0], 125.0)
        self.assertIn("sb_hsrc", r.variables)

    def test_sea_breeze_heating_where_and_when_the_model_puts_it(self):
        # The written heating is sb_fac * shape: sin(omega t) times
        # sb_ampl (atan(x/x0) + pi/2) exp(-z/z0).
        r = self.output
        omega = 2.0 * math.pi / 86400.0
        for n in (1, 12, 24):
            for k in (0, 5):
                for j in (0, 50, 98):
                    want = (math.sin(omega * r.times[n]) * 0.000175 * (math.atan(r.x[j] / 1000.0) + math.pi / 2)
                            * math.exp(-r.z[k] / 1000.0))
                    self.assertAlmostEqual(float(r.fields["sb_hsrc"][n, k, j]), want, delta=2e-5 * abs(want) + 1e-12)  # single precision, time summed step by step
        self.assertTrue(np.all(r.fields["sb_hsrc"][0] == 0.0))


def synthetic_run(thp_lowest, dx=100.0):
    r = Run.__new__(Run)
    n = thp_lowest.size
    r.nx, r.nz, r.dx, r.dz = n + 2, 3, dx, dx
    r.ic = (r.nx + 1) // 2
    r.x = dx * (np.arange(2, r.nx) - r.ic)
    r.z = np.array([0.5 * dx])
    r.fields = {"thp": thp_lowest.reshape(1, 1, n).astype(np.float32)}
    return r


class Measures(unittest.TestCase):
    def test_front_is_the_outermost_crossing_interpolated(self):
        t = np.zeros(21)
        t[10:16] = -3.0  # x = 0 .. 500 m cold
        t[13] = 0.0  # a warm gap inside does not end the current
        t[16] = -0.5  # x = 600: warmer than -1
        r = synthetic_run(t)
        # -3 at 500 m, -0.5 at 600 m: -1 is crossed at 500 + 100 * 2/2.5
        self.assertAlmostEqual(measures.front_position(r), 580.0, places=4)

    def test_front_on_the_last_column_and_no_front(self):
        self.assertEqual(measures.front_position(synthetic_run(np.full(21, -2.0))), 1000.0)
        self.assertTrue(math.isnan(measures.front_position(synthetic_run(np.full(21, -0.5)))))

    def test_harmonic_fit_separates_the_inertial_oscillation(self):
        omega, f = 2 * math.pi / 86400.0, 1.263e-4
        r = Run.__new__(Run)
        r.times = np.arange(0, 4 * 86400 + 1, 3600.0)
        amp, lag_h = np.array([2.0, 5.0]), np.array([0.0, 1.5])
        t = r.times[:, None]
        u = amp * np.sin(omega * (t - 3600.0 * lag_h)) + 0.8 * np.cos(f * t + 0.3) + 0.1
        r.fields = {"up": u[:, None, :]}
        a, lag = measures.harmonic_fit(r, "up", omega, first_time=2 * 86400.0, free_omegas=(f,))
        np.testing.assert_allclose(a, amp, rtol=1e-9)
        np.testing.assert_allclose(lag, lag_h, atol=1e-9)
        a_plain, _ = measures.harmonic_fit(r, "up", omega, first_time=3 * 86400.0)
        self.assertGreater(np.max(np.abs(a_plain - amp)), 0.01)  # the inertial part leaks without its terms

    def test_bands(self):
        self.assertEqual(checks.resolve_band(("rel", 0.9, 1.1), 2.0), (1.8, 2.2))
        self.assertEqual(checks.resolve_band(("rel", 0.9, 1.1), -2.0), (-2.2, -1.8))
        self.assertTrue(checks.in_band(2.2, (1.8, 2.2)))
        self.assertFalse(checks.in_band(float("nan"), (1.8, 2.2)))
        self.assertFalse(checks.in_band(2.21, (1.8, 2.2)))

    def test_left_front_mirrors_the_right(self):
        t = np.zeros(21)
        t[2:19] = -3.0  # x = -800 .. 800 m cold
        t[1] = t[19] = -0.5
        r = synthetic_run(t)
        self.assertAlmostEqual(measures.front_position(r), 880.0, places=4)
        self.assertAlmostEqual(measures.front_position(r, side=-1), -880.0, places=4)


class Checks(unittest.TestCase):
    def test_agreement_verdicts(self):
        table = [  # value, tolerance, not expected, verdict
            (2.05, 0.1, None, checks.HOLDS),
            (2.2, 0.1, None, checks.FAILS),
            (float("nan"), 0.1, None, checks.FAILS),
            (2.0, float("nan"), None, checks.FAILS),
            (2.2, 0.1, "coarse", checks.NOT_EXPECTED),
            (2.0, 0.1, "coarse", checks.NOT_EXPECTED),  # even where it happens to agree
        ]
        for value, tol, why, verdict in table:
            row = checks.Agreement("q", "K", 2.0, tol, "src", lambda run, v=value: v, not_expected=why).evaluate(None)
            self.assertEqual(row["verdict"], verdict, (value, tol, why))
            self.assertEqual(row["ok"], verdict != checks.FAILS)
        rel = checks.Agreement("q", "K", lambda run: -4.0, ("rel", 0.05), "", lambda run: -4.19).evaluate(None)
        self.assertEqual((rel["reference"], rel["tolerance"], rel["verdict"]), (-4.0, 0.2, checks.HOLDS))

    def test_regression_and_the_last_line(self):
        rows = [checks.Regression("q", "m", (1.0, 2.0), "2027-01-04", lambda run, v=v: v).evaluate(None)
                for v in (1.5, 2.5)]
        self.assertEqual([r["verdict"] for r in rows], [checks.UNCHANGED, checks.CHANGED])
        rows.append(checks.Agreement("a", "m", 0.0, 1.0, "", lambda run: 0.5).evaluate(None))
        rows.append(checks.Agreement("b", "m", 0.0, 1.0, "", lambda run: 5.0, not_expected="why").evaluate(None))
        line, ok = checks.summary(checks.tally(rows), 0)
        self.assertFalse(ok)
        self.assertEqual(line, "validation FAILED: 1 of 2 agreement checks hold (1 not expected to agree), "
                               "1 of 2 regression checks unchanged")
        line, ok = checks.summary(checks.tally(rows[:1] + rows[2:]), 1)
        self.assertFalse(ok)
        self.assertTrue(line.endswith("1 of 1 regression checks unchanged, 1 run(s) failed"))
        self.assertTrue(checks.summary(checks.tally(rows[:1] + rows[2:]), 0)[1])

    def test_richardson_extrapolation(self):
        # f(h) = 10 + 3 h^2 on h = 4, 2, 1: order 2, limit 10; changes that grow give no order.
        p, f = convergence.extrapolate(10 + 48.0, 10 + 12.0, 10 + 3.0)
        self.assertAlmostEqual(p, 2.0, places=12)
        self.assertAlmostEqual(f, 10.0, places=12)
        self.assertTrue(math.isnan(convergence.extrapolate(1.0, 2.0, 4.0)[0]))


class Variants(unittest.TestCase):
    BASE = "&experiment\n casename = 'a'\n/\n&numerics\n dkx = 10., dkz = 10.   ! dkx = 3 in a comment\n/\n&environ\n psurf = 1000.\n/\n"

    def test_values_replaced_or_added_and_comments_kept(self):
        text = variant(self.BASE, "b", {"numerics.dkx": "5.", "environ.usurf": "5"})
        self.assertEqual(text, "&experiment\n casename = 'b'\n/\n&numerics\n dkx = 5., dkz = 10.   ! dkx = 3 in a "
                               "comment\n/\n&environ\n usurf = 5\n psurf = 1000.\n/\n")

    def test_a_doubled_or_missing_place_is_an_error(self):
        with self.assertRaises(ValueError):
            variant(self.BASE.replace("dkz = 10.", "dkx = 10."), "b", {"numerics.dkx": "5."})
        with self.assertRaises(ValueError):
            variant(self.BASE, "b", {"thermal.delt": "1."})


def field_run(fields, dx, dz, times, n2=1e-4):
    """A stand-in run on a grid of interior points, fields[name][t, k, i], theta0 = 300 K."""
    r = Run.__new__(Run)
    nt, nzi, nxi = next(iter(fields.values())).shape
    r.fields, r.dx, r.dz, r.nx, r.nz = fields, dx, dz, nxi + 2, nzi + 2
    r.ic = (r.nx + 1) // 2
    r.x = dx * (np.arange(2, r.nx) - r.ic)
    r.z = (np.arange(nzi) + 0.5) * dz
    r.times = np.asarray(times, dtype=float)
    r.stability = lambda: n2
    r.base_state = lambda: (np.full(nzi, 300.0), np.ones(nzi))
    return r


class PhysicalMeasures(unittest.TestCase):
    def test_sound_front_speed_of_a_moving_step(self):
        times = np.arange(0.0, 31.0, 5.0)
        x = 100.0 * (np.arange(2, 503) - 252)
        front = 1000.0 + 340.0 * times
        p = 0.5 * (1.0 - np.tanh((np.abs(x)[None, :] - front[:, None]) / 300.0))
        r = field_run({"pip": p[:, None, :].repeat(3, axis=1)}, 100.0, 100.0, times)
        self.assertAlmostEqual(physics.sound_speed(r, 150.0, first_time=10.0), 340.0, delta=0.2)

    def test_mode_pulses_move_at_their_own_speeds(self):
        times = np.arange(0.0, 21601.0, 1800.0)
        nzi, dz, dx = 20, 250.0, 2000.0
        h = (nzi + 2 - 2) * dz
        x = dx * (np.arange(2, 403) - 202)
        z = (np.arange(nzi) + 0.5) * dz
        w = np.zeros((times.size, nzi, x.size))
        for n, c in ((1, 15.9), (2, 8.0)):
            pulse = np.exp(-((np.abs(x)[None, :] - 20e3 - c * times[:, None]) / 30e3) ** 2)
            w -= np.sin(n * np.pi * z / h)[None, :, None] * pulse[:, None, :]
        r = field_run({"w": w}, dx, dz, times)
        self.assertAlmostEqual(physics.mode_speed(r, 1, beyond=60e3), 15.9, delta=0.05)
        self.assertAlmostEqual(physics.mode_speed(r, 2, beyond=60e3), 8.0, delta=0.05)

    def test_linear_gravity_wave_of_one_mode(self):
        # theta' = cos(k x) sin(pi z / H) on a periodic stretch: the solution is the same times cos(omega t).
        nzi, dz, dx, nxi = 16, 250.0, 1000.0, 64
        h = nzi * dz
        z = (np.arange(nzi) + 0.5) * dz
        xi = np.arange(nxi) * dx
        k = 2 * np.pi * 4 / (nxi * dx)
        th = 0.01 * np.sin(np.pi * z / h)[:, None] * np.cos(k * xi)[None, :]
        r = field_run({"thp": np.stack([th, th])}, dx, dz, [0.0, 600.0])
        self.assertLess(np.max(np.abs(physics.boussinesq_theta(r, 0, pad=1) - th)), 1e-12)
        m = np.pi / h
        for discrete in (False, True):
            kk, mm = (2 * np.sin(k * dx / 2) / dx, 2 * np.sin(m * dz / 2) / dz) if discrete else (k, m)
            omega = 0.01 * kk / np.hypot(kk, mm)
            got = physics.boussinesq_theta(r, 1, discrete=discrete, pad=1)
            np.testing.assert_allclose(got, th * np.cos(omega * 600.0), atol=1e-12)


def isothermal_run(u0=0.0, t0=250.0, nxi=120, nzi=20, dx=2500.0, dz=500.0):
    """A stand-in for a run of the periodic gravity wave: its grid, parameters and isothermal sounding."""
    n2 = (physics.G ** 2) / (gravity_wave_euler.CP * t0)
    r = field_run({"thp": np.zeros((1, nzi, nxi))}, dx, dz, [0.0], n2=n2)
    theta0 = 300.0 * np.exp(n2 / physics.G * (r.z - r.z[0]))
    r.base_state = lambda: (theta0, t0 / theta0)
    values = {"usurf": u0, "xcnt": 100.0e3, "radx": 5000.0, "delt": 0.01}
    r.parameter = values.__getitem__
    return r


class EulerGravityWave(unittest.TestCase):
    def test_starts_from_the_thermal_at_rest(self):
        r = isothermal_run()
        theta, w = gravity_wave_euler.Solution(r).at(0.0, r.z)
        x = gravity_wave_euler.column_x(r)
        want = 0.01 * np.sin(np.pi * r.z / physics.depth(r))[:, None] / (1.0 + ((x - 100.0e3) / 5000.0) ** 2)[None, :]
        np.testing.assert_allclose(theta, want, atol=1e-5 * 0.01)  # the modes' truncation
        self.assertLess(np.max(np.abs(w)), 1e-12)

    def test_frequencies_solve_the_dispersion_relation(self):
        # omega^4 - c^2 (k^2 + m^2 + delta^2/4) omega^2 + c^2 N^2 k^2 = 0 (Baldauf and Brdar 2013).
        s = gravity_wave_euler.Solution(isothermal_run(), modes=8)
        k = np.array([0.0, 2e-5, 3e-4, 2e-3])[None, :]
        values = np.linalg.eigvals(gravity_wave_euler.mode_matrix(k, (s.m ** 2 + s.s ** 2)[:, None], s.n2, s.c2,
                                                                    0.0))
        omega = values.imag
        m2 = (s.m ** 2)[:, None, None]
        residual = omega ** 4 - s.c2 * (k[..., None] ** 2 + m2 + s.delta ** 2 / 4) * omega ** 2 \
            + s.c2 * s.n2 * k[..., None] ** 2
        scale = (s.c2 * (k[..., None] ** 2 + m2)) ** 2
        self.assertLess(float(np.max(np.abs(residual) / scale)), 1e-9)
        self.assertLess(float(np.max(np.abs(values.real))), 1e-9 * float(np.max(np.abs(omega))))

    def test_buoyancy_follows_the_vertical_wind(self):
        # d theta'/dt = -w dtheta0/dz at rest, by a centred difference in time.
        r = isothermal_run()
        sol = gravity_wave_euler.Solution(r)
        h = 0.01
        before, _ = sol.at(600.0 - h, r.z)
        after, _ = sol.at(600.0 + h, r.z)
        _, w = sol.at(600.0, r.z)
        theta0 = sol.theta_surface * np.exp(sol.alpha * r.z)
        np.testing.assert_allclose((after - before) / (2 * h), -w * (theta0 * sol.alpha)[:, None],
                                   atol=1e-5 * float(np.max(np.abs(w * theta0[:, None] * sol.alpha))))

    def test_the_wind_moves_the_solution_and_the_unadvected_pressure_does_not_follow(self):
        rest, wind = isothermal_run(0.0), isothermal_run(20.0)
        t = 1000.0  # 20 km, eight columns
        still, _ = gravity_wave_euler.Solution(rest).at(t, rest.z)
        moved, _ = gravity_wave_euler.Solution(wind).at(t, wind.z)
        np.testing.assert_allclose(moved, np.roll(still, 8, axis=1), atol=1e-9 * np.max(np.abs(still)))
        unadvected, _ = gravity_wave_euler.Solution(wind, advect_pressure=False).at(t, wind.z)
        self.assertGreater(physics.relative_rms(unadvected, moved), 0.01)


class TimeFilter(unittest.TestCase):
    def test_leapfrog_alone_is_neutral_and_the_filter_damps_as_eps_omega_squared(self):
        a = time_filter.amplification(0.3, 0.0)
        self.assertAlmostEqual(abs(a), 1.0, places=12)
        self.assertAlmostEqual(np.angle(a), math.asin(0.3), places=12)
        # For small omega dt the filter takes eps (omega dt)^2 / 2 per step (Asselin 1972).
        for eps in (0.005, 0.01):
            rate = time_filter.filter_decay_rate(1.0, 0.01, eps)
            self.assertAlmostEqual(rate, eps * 0.01 / 2.0, delta=0.01 * rate)

    def test_decay_of_a_sampled_damped_oscillation(self):
        times = np.arange(0.0, 600.0, 0.5)
        nzi, dz = 20, 50.0
        z = (np.arange(nzi) + 0.5) * dz
        w = (0.03 * np.exp(-2e-4 * times) * np.cos(1.07 * times))[:, None, None] \
            * np.sin(np.pi * z / (nzi * dz))[None, :, None] * np.ones((1, 1, 4))
        rate, error, omega = time_filter.decay(field_run({"w": w}, 1000.0, dz, times))
        self.assertAlmostEqual(rate, 2e-4, delta=3 * error + 1e-6)
        self.assertAlmostEqual(omega, 1.07, delta=1e-3)


class SeaBreezeTheory(unittest.TestCase):
    def test_fourier_and_green_forms_agree(self):
        xs = [0.0, 30e3, 150e3]
        for c in (None, 50.0):
            p = Parameters(csnd=c, depth=10000.0)
            fourier = u_amplitude_fourier(p, xs, 125.0, nmodes=60, nk=100001)
            green = u_amplitude_green(p, xs, 125.0, nmodes=60, ns=100001)
            np.testing.assert_allclose(fourier, green, rtol=1e-4)

    def test_slowed_sound_shortens_the_scale(self):
        xs = [0.0, 100e3, 200e3]
        fast = u_amplitude_fourier(Parameters(csnd=1e9, depth=10000.0), xs, 125.0, nmodes=60)
        free = u_amplitude_fourier(Parameters(csnd=None, depth=10000.0), xs, 125.0, nmodes=60)
        slow = u_amplitude_fourier(Parameters(csnd=50.0, depth=10000.0), xs, 125.0, nmodes=60)
        np.testing.assert_allclose(fast, free, rtol=1e-9)
        ratio = slow / free
        self.assertTrue(np.all(ratio < 1.0) and ratio[0] > ratio[1] > ratio[2])

    def test_scale_and_onshore_flow(self):
        p = Parameters()
        self.assertAlmostEqual(p.horizontal_scale / 1000.0, 96.8, places=1)
        u = u_amplitude_fourier(Parameters(csnd=50.0, depth=10000.0), [-50e3, 0.0, 50e3], 125.0, nmodes=60)
        self.assertTrue(np.all(u > 0.0))  # towards the land while the land heats
        self.assertAlmostEqual(u[0], u[2], places=6)  # dQ/dx is even in x


class SeaBreezeOnKosasLevels(unittest.TestCase):
    def test_sounding_as_the_model_prints_it(self):
        # The default run prints its base state; below the tropopause (12 km)
        # its stability is the uniform N = 0.01 1/s this sounding takes.
        rows = {}
        with open(os.path.join(os.environ["KOSA_RUN_DIR"], "console.txt"), encoding="ascii", errors="replace") as f:
            for line in f:
                words = line.split()
                if len(words) == 12 and words[0] == "k" and words[6] == "rou":
                    rows[int(words[1])] = (float(words[7]), float(words[9]), float(words[11]))
        th, pib, rou, row = sounding(84, 250.0, 0.01, 965.0)
        self.assertGreater(len(rows), 40)
        for k in range(2, 48):  # zu(47) = 11.4 km
            printed = rows[k]
            np.testing.assert_allclose((rou[k], row[k], pib[k]), printed, rtol=2e-6, err_msg=f"level {k}")

    def test_boussinesq_form_converges_to_the_continuous_theory(self):
        xs = [50e3, 100e3]
        errors = []
        for nz, dz in ((42, 250.0), (82, 125.0)):
            cont = u_amplitude_fourier(Parameters(csnd=50.0, depth=(nz - 2) * dz), xs, 0.5 * dz, nmodes=2000)
            disc = u_amplitude_discrete(xs, nz, dz, boussinesq=True)
            errors.append(np.max(np.abs(disc / cont - 1.0)))
        self.assertLess(errors[1], 0.02)
        self.assertLess(errors[1], 0.6 * errors[0])

    def test_the_base_state_lowers_the_amplitude_inland(self):
        xs = [25e3, 100e3]
        full = u_amplitude_discrete(xs, 82, 125.0)
        bous = u_amplitude_discrete(xs, 82, 125.0, boussinesq=True)
        self.assertTrue(np.all(full < bous) and np.all(full > 0.9 * bous))


if __name__ == "__main__":
    unittest.main()

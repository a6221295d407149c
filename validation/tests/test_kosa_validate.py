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

from kosa_validate import benchmarks, measures  # noqa: E402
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
        check = benchmarks.Check("q", "m/s", 2.0, ("rel", 0.9, 1.1), None)
        self.assertEqual(benchmarks.resolve(check, None), (2.0, (1.8, 2.2)))
        neg = benchmarks.Check("q", "m/s", -2.0, ("rel", 0.9, 1.1), None)
        self.assertEqual(benchmarks.resolve(neg, None), (-2.0, (-2.2, -1.8)))
        self.assertTrue(benchmarks.in_band(2.2, (1.8, 2.2)))
        self.assertFalse(benchmarks.in_band(float("nan"), (1.8, 2.2)))
        self.assertFalse(benchmarks.in_band(2.21, (1.8, 2.2)))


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

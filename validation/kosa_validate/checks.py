"""The two kinds of check and their verdicts.

*Agreement*: |kosa - reference| within a tolerance that comes from outside
kosa: the published material (the spread of the models, the reference
resolution's own error, the theory's stated approximation) or a grid-error
estimate; each carries its source.  A value kosa is not expected to match at
its grid (or with its equations) says so, with the reason, instead of passing.

*Regression*: the value stays inside the band it has kept since the date
given: a check against kosa's own earlier results, named as such.
"""

import math

HOLDS, FAILS, NOT_EXPECTED = "holds", "FAILS", "not expected to agree"
UNCHANGED, CHANGED = "unchanged", "CHANGED"


def _value(x, run, *args):
    return x(run, *args) if callable(x) else x


class Agreement:
    kind = "agreement"

    def __init__(self, quantity, unit, reference, tolerance, source, measure, not_expected=None):
        """reference: a number or reference(run); tolerance: a number, ("rel", fraction) of
        the reference, or tolerance(run, reference) -> number; not_expected: None, or the
        reason kosa is not expected to agree (a string, or why(run) -> string or None)."""
        self.quantity, self.unit, self.reference, self.tolerance = quantity, unit, reference, tolerance
        self.source, self.measure, self.not_expected = source, measure, not_expected

    def evaluate(self, run):
        ref = _value(self.reference, run)
        value = self.measure(run)
        if isinstance(self.tolerance, tuple) and self.tolerance[0] == "rel":
            tol = abs(self.tolerance[1] * ref)
        else:
            tol = _value(self.tolerance, run, ref)
        why = _value(self.not_expected, run)
        within = not (math.isnan(value) or math.isnan(tol)) and abs(value - ref) <= tol
        # A value that is not expected to agree is reported as such even where it happens to.
        verdict = NOT_EXPECTED if why else HOLDS if within else FAILS
        return {"kind": self.kind, "quantity": self.quantity, "unit": self.unit, "reference": float(ref),
                "kosa": float(value), "tolerance": float(tol), "source": self.source, "verdict": verdict,
                "within": within, "why_not": why, "ok": verdict != FAILS}


class Regression:
    kind = "regression"

    def __init__(self, quantity, unit, band, since, measure, reference=None):
        """band: (lo, hi), or ("rel", lo, hi) as fractions of reference (a number or reference(run))."""
        self.quantity, self.unit, self.band, self.since, self.measure = quantity, unit, band, since, measure
        self.reference = reference

    def evaluate(self, run):
        lo, hi = resolve_band(self.band, _value(self.reference, run))
        value = self.measure(run)
        ok = in_band(value, (lo, hi))
        return {"kind": self.kind, "quantity": self.quantity, "unit": self.unit, "kosa": float(value),
                "band": [lo, hi], "since": self.since, "verdict": UNCHANGED if ok else CHANGED, "ok": ok}


def resolve_band(band, reference=None):
    if band[0] == "rel":
        return tuple(sorted((band[1] * reference, band[2] * reference)))
    return tuple(band)


def in_band(value, band):
    return not math.isnan(value) and band[0] <= value <= band[1]


def tally(rows):
    """Counts of a list of evaluated checks: agreement held / not expected / failed, regression unchanged / changed."""
    count = {"agree": 0, "not_expected": 0, "disagree": 0, "unchanged": 0, "changed": 0}
    for r in rows:
        if r["kind"] == "agreement":
            count[{HOLDS: "agree", NOT_EXPECTED: "not_expected", FAILS: "disagree"}[r["verdict"]]] += 1
        else:
            count["unchanged" if r["ok"] else "changed"] += 1
    return count


def summary(count, failed_runs):
    """The last line of a validation: both counts, and the verdict."""
    agreement = count["agree"] + count["not_expected"] + count["disagree"]
    regression = count["unchanged"] + count["changed"]
    text = (f"{count['agree']} of {agreement} agreement checks hold ({count['not_expected']} not expected to agree), "
            f"{count['unchanged']} of {regression} regression checks unchanged")
    if failed_runs:
        text += f", {failed_runs} run(s) failed"
    ok = count["disagree"] == 0 and count["changed"] == 0 and failed_runs == 0
    return ("validation passed: " if ok else "validation FAILED: ") + text, ok

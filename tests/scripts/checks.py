"""A list of checks for the scripts that test pages in the browser: each
failed check is printed and noted, and the exit status says whether any was."""

import sys


class Checks:
    def __init__(self):
        self.failures = []

    def __call__(self, condition, what):
        if not condition:
            self.failures.append(what)
            print(f"FAIL: {what}", file=sys.stderr)

    def exit_status(self):
        return 1 if self.failures else 0

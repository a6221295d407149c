"""kosa's scripts have no .py name; the tests load one as a module of its own
so that they call the script's functions rather than a copy of them."""

import importlib.machinery
import types


def load_script(path, name):
    loader = importlib.machinery.SourceFileLoader(name, str(path))
    module = types.ModuleType(name)
    module.__file__ = str(path)
    loader.exec_module(module)
    return module

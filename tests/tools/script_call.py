"""Runs one of scripts/*.py in the test's own process: starting a program for
each call costs more than the checks themselves."""
import contextlib
import importlib.util
import io
import os
import sys


def load(script):
    """The script as a module (its file name may hold dashes)."""
    name = os.path.splitext(os.path.basename(script))[0].replace('-', '_')
    spec = importlib.util.spec_from_file_location(name, script)
    module = importlib.util.module_from_spec(spec)
    # Known by its name, as a worker process finds the functions it is handed.
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module


def call(module, *args):
    """(exit status, standard output, standard error) of the script's
    main(argv) with the given arguments."""
    output, errors = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(errors):
        status = module.main([module.__file__, *args])
    return status, output.getvalue(), errors.getvalue()

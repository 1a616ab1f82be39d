"""Prints the id of every test in the qyxrec test modules, one a line, for ctest to run each
alone. Arguments, when given: another module and its folder (a module of another folder may
build on the recorder's test support here)."""
import os
import sys
import unittest

sys.dont_write_bytecode = True

here = os.path.dirname(os.path.abspath(__file__))
modules = ["qyxrec_test", "qyxrec_output_test", "qyxrec_service_test", "qyxrec_net_test"]
if len(sys.argv) > 2:
    modules = [sys.argv[1]]
    sys.path.insert(0, sys.argv[2])
sys.path.insert(1, here)


def walk(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from walk(item)
        else:
            yield item.id()


for module in modules:
    for test_id in walk(unittest.defaultTestLoader.loadTestsFromName(module)):
        print(test_id)

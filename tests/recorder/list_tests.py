"""Prints the id of every test in a test module, one a line, for ctest to run each alone.
Arguments: the module (qyxrec_test when none) and its folder (this one when none)."""
import os
import sys
import unittest

sys.dont_write_bytecode = True

module = sys.argv[1] if len(sys.argv) > 1 else "qyxrec_test"
folder = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, folder)
# A module of another folder may build on the recorder's own test support.
sys.path.insert(1, os.path.dirname(os.path.abspath(__file__)))


def walk(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from walk(item)
        else:
            yield item.id()


for test_id in walk(unittest.defaultTestLoader.loadTestsFromName(module)):
    print(test_id)

"""Prints the id of every test in the qyxrec test modules, one a line, for ctest to run each
alone."""
import os
import sys
import unittest

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def walk(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from walk(item)
        else:
            yield item.id()


for module in ["qyxrec_test", "qyxrec_output_test", "qyxrec_service_test", "qyxrec_net_test"]:
    for test_id in walk(unittest.defaultTestLoader.loadTestsFromName(module)):
        print(test_id)

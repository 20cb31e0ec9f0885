#!/usr/bin/env python3
"""Compares two depth profiles written by tools/depth_profile.cpp (say, a
reference of tests/simulation/depth-profiles/ and a run of a newer engine): Pearson's
chi-square test of two samples binned alike, bins merged in depth until each
holds at least 10 ions of either sample, at a significance of 0.001.

    tools/compare_depth_profiles.py REFERENCE.txt OTHER.txt

Prints the statistic, its degrees of freedom and the critical value; exits
with 1 when the two profiles differ at that significance.
"""
import math
import sys

LEAST_COUNT = 10
NORMAL_QUANTILE = 3.090232  # upper 0.1 % point of the standard normal


def read(path):
    with open(path) as f:
        header = f.readline()
        ions = float(header.split(",")[1].split()[0])
        fractions = [float(line.split()[1]) for line in f if line.strip()]
    return ions, [p * ions for p in fractions]


def chi_square_quantile(k, z):
    """Upper point of the chi-square law with k degrees of freedom (Wilson and Hilferty)."""
    h = 2.0 / (9.0 * k)
    return k * (1.0 - h + z * math.sqrt(h)) ** 3


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    n1, c1 = read(sys.argv[1])
    n2, c2 = read(sys.argv[2])
    if len(c1) != len(c2):
        sys.exit("the two profiles have different bins")
    merged = []
    a = b = 0.0
    for x, y in zip(c1, c2):
        a += x
        b += y
        if a >= LEAST_COUNT and b >= LEAST_COUNT:
            merged.append((a, b))
            a = b = 0.0
    if (a or b) and merged:
        last = merged.pop()
        merged.append((last[0] + a, last[1] + b))
    chi2 = 0.0
    for x, y in merged:
        pooled = (x + y) / (n1 + n2)
        chi2 += (x / n1 - y / n2) ** 2 / (pooled * (1.0 / n1 + 1.0 / n2))
    freedom = len(merged) - 1
    critical = chi_square_quantile(freedom, NORMAL_QUANTILE)
    print(f"chi2 {chi2:.1f} with {freedom} degrees of freedom; critical value at 0.001: {critical:.1f}")
    sys.exit(0 if chi2 < critical else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Radial electron densities of the isolated neutral atoms, Z = 1 to 92.

Reads the Roothaan-Hartree-Fock Slater-type orbitals of the neutral atoms
(one file per element, lower-case symbol) and writes "N%02d.den" files: one
pair "r rho" per line, r in angstrom on a logarithmic grid, rho the spherically
averaged density in electrons per cubic angstrom.

Each table is checked to integrate, 4 pi r^2 rho interpolated linearly in
ln(rho) as the simulator reads it, to Z within 1 %.

Usage: make_atomic_densities.py ORBITAL_DIR OUTPUT_DIR
"""

import math
import os
import re
import sys

BOHR = 0.529177210903  # angstrom
R_MIN, R_MAX, POINTS = 1e-4, 12.0, 1200  # angstrom

SYMBOLS = """h he li be b c n o f ne na mg al si p s cl ar k ca sc ti v cr mn fe co ni cu zn
ga ge as se br kr rb sr y zr nb mo tc ru rh pd ag cd in sn sb te i xe cs ba la ce pr nd
pm sm eu gd tb dy ho er tm yb lu hf ta w re os ir pt au hg tl pb bi po at rn fr ra ac th
pa u""".split()

SHELLS = {
    "K": ["1S(2)"],
    "L": ["2S(2)", "2P(6)"],
    "M": ["3S(2)", "3P(6)", "3D(10)"],
}
SHELLS["[XE]"] = SHELLS["K"] + SHELLS["L"] + SHELLS["M"] + [
    "4S(2)", "4P(6)", "4D(10)", "5S(2)", "5P(6)"]
SHELLS["[RN]"] = SHELLS["[XE]"] + ["4F(14)", "5D(10)", "6S(2)", "6P(6)"]


def occupations(config):
    """Orbital label (e.g. '3P') -> number of electrons, from 'K(2)L(8)3S(2)3P(2)'."""
    occ = {}
    text = config
    for core in ("[XE]", "[RN]"):
        if text.startswith(core):
            text = text[len(core):]
            for term in SHELLS[core]:
                label, n = re.match(r"(\d[SPDF])\((\d+)\)", term).groups()
                occ[label] = occ.get(label, 0) + int(n)
    for shell, count in re.findall(r"([KLM])\((\d+)\)", text):
        for term in SHELLS[shell]:
            label, n = re.match(r"(\d[SPDF])\((\d+)\)", term).groups()
            occ[label] = occ.get(label, 0) + int(n)
    for label, n in re.findall(r"(\d[SPDF])\((\d+)\)", text):
        occ[label] = occ.get(label, 0) + int(n)
    return occ


def read_orbitals(path):
    """Returns (occupations, orbitals) with orbitals[label] = [(n, zeta, coefficient)]."""
    with open(path) as f:
        lines = f.read().splitlines()
    config = lines[0].split()[1].rstrip(",")
    orbitals = {}
    labels = None
    for line in lines[1:]:
        tokens = line.split()
        if not tokens:
            continue
        if tokens[0] in ("S", "P", "D", "F") and all(re.fullmatch(r"\d[SPDF]", t) for t in tokens[1:]):
            labels = tokens[1:]
            for label in labels:
                orbitals[label] = []
            continue
        if labels and re.fullmatch(r"\d[SPDF]", tokens[0]) and len(tokens) == 2 + len(labels):
            n, zeta = int(tokens[0][0]), float(tokens[1])
            for label, c in zip(labels, tokens[2:]):
                orbitals[label].append((n, zeta, float(c)))
    return occupations(config), orbitals


def density_function(occ, orbitals):
    """rho(r) in electrons per bohr^3 for r in bohr."""
    terms = []
    for label, electrons in occ.items():
        if electrons == 0:
            continue
        if label not in orbitals:
            raise ValueError("occupied orbital %s has no expansion" % label)
        basis = []
        for n, zeta, c in orbitals[label]:
            norm = (2.0 * zeta) ** (n + 0.5) / math.sqrt(math.factorial(2 * n))
            basis.append((n - 1, zeta, c * norm))
        terms.append((electrons, basis))

    def rho(r):
        total = 0.0
        for electrons, basis in terms:
            radial = sum(c * r ** p * math.exp(-zeta * r) for p, zeta, c in basis)
            total += electrons * radial * radial
        return total / (4.0 * math.pi)

    return rho


def integrate_as_read(radii, rho):
    """Electrons of the table as the simulator interpolates it: linear in ln(rho)
    between the pairs 1..ND, the first interval extended down to r = 0."""
    lnr = [math.log(v) for v in rho]

    def at(r, k):
        slope = (lnr[k] - lnr[k - 1]) / (radii[k] - radii[k - 1])
        return math.exp(lnr[k - 1] + (r - radii[k - 1]) * slope)

    total = 0.0
    segments = [(0.0, radii[1], 2)] + [(radii[k - 1], radii[k], k) for k in range(2, len(radii))]
    for a, b, k in segments:
        # Gauss-Legendre, 4 points per interval.
        for x, w in ((-0.8611363116, 0.3478548451), (-0.3399810436, 0.6521451549),
                     (0.3399810436, 0.6521451549), (0.8611363116, 0.3478548451)):
            r = 0.5 * (a + b) + 0.5 * (b - a) * x
            total += 0.5 * (b - a) * w * 4.0 * math.pi * r * r * at(r, k)
    return total


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    os.makedirs(target, exist_ok=True)
    step = math.log(R_MAX / R_MIN) / (POINTS - 1)
    radii = [R_MIN * math.exp(i * step) for i in range(POINTS)]
    worst = 0.0
    for z, symbol in enumerate(SYMBOLS, start=1):
        occ, orbitals = read_orbitals(os.path.join(source, symbol))
        if sum(occ.values()) != z:
            sys.exit("%s: the configuration holds %d electrons, not %d" % (symbol, sum(occ.values()), z))
        rho_bohr = density_function(occ, orbitals)
        rho = [rho_bohr(r / BOHR) / BOHR ** 3 for r in radii]
        if min(rho) <= 0.0:
            sys.exit("%s: the density is not positive everywhere" % symbol)
        electrons = integrate_as_read(radii, rho)
        error = abs(electrons / z - 1.0)
        worst = max(worst, error)
        if error > 0.01:
            sys.exit("%s: the table integrates to %.4f electrons, not %d" % (symbol, electrons, z))
        with open(os.path.join(target, "N%02d.den" % z), "w") as f:
            for r, d in zip(radii, rho):
                f.write("%.6e %.6e\n" % (r, d))
        print("N%02d.den  %-2s  %8.4f electrons" % (z, symbol.capitalize(), electrons))
    print("largest relative error of the electron count: %.2e" % worst)


if __name__ == "__main__":
    main()

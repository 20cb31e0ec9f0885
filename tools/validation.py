#!/usr/bin/env python3
"""Runs the calibration cases against the public measurements of the
calibration folder and writes docs/validation.md with its plots.

    tools/validation.py SERIES_PROGRAM CALIBRATION_DIR OUTPUT_MD [--quick] [--from RESULTS_JSON]

Every case is an input run in one process by morvex-series (no farm), the
simulations of a dose series one after the other. Ion counts give about 1 %
statistical error on Rp (at least 300 ions); --quick uses a tenth of them.
"""
import concurrent.futures
import csv
import json
import math
import os
import subprocess
import sys
import tempfile

ELEMENTS = {  # symbol: (Z, mass amu, Debye temperature K)
    "H": (1, 1.008, 300), "Li": (3, 6.94, 300), "B": (5, 11.009, 1480), "C": (6, 12.011, 300),
    "N": (7, 14.007, 300), "O": (8, 15.999, 300), "F": (9, 18.998, 300), "Si": (14, 28.086, 645),
    "P": (15, 30.974, 300), "Cu": (29, 62.93, 300), "Ga": (31, 68.926, 300), "Ge": (32, 72.63, 374),
    "As": (33, 74.922, 285), "Br": (35, 78.918, 300), "Rb": (37, 84.912, 300), "Pd": (46, 105.9, 300),
    "In": (49, 114.818, 108), "Sn": (50, 119.9, 300), "Sb": (51, 121.76, 211), "Xe": (54, 131.9, 300),
    "Cs": (55, 132.905, 300), "Eu": (63, 152.921, 127), "Yb": (70, 173.939, 118), "Au": (79, 196.967, 165),
    "Bi": (83, 208.980, 119),
}

SILICON = """LatticeParameter 5.431 5.431 5.431
Angles 90 90 90
XTal {si} 6 0.00 0.00 0.00 15.0
XTal {si} 6 0.25 0.25 0.25 15.0
"""
# Amorphous SiO2 as a cubic cristobalite-like cell of 2.3 g/cm3: Si on the
# diamond sites, O halfway between neighbouring Si.
OXIDE = """LatticeParameter 7.03 7.03 7.03
Angles 90 90 90
XTal {si} 6 0.00 0.00 0.00 15.0
XTal {si} 6 0.25 0.25 0.25 15.0
XTal {o} 6 0.125 0.125 0.125 20.0
XTal {o} 6 0.125 -0.125 -0.125 20.0
XTal {o} 6 -0.125 0.125 -0.125 20.0
XTal {o} 6 -0.125 -0.125 0.125 20.0
Amorphous 2
"""


# Cells of the same density for one amorphous solid: its range must not depend on them.
SILICON_CELLS = {
    "diamond": SILICON,
    "fcc": """LatticeParameter 4.3106 4.3106 4.3106
Angles 90 90 90
XTal {si} 6 0.00 0.00 0.00 15.0
""",
    "simple cubic": """LatticeParameter 2.7155 2.7155 2.7155
Angles 90 90 90
XTal {si} 1 0.00 0.00 0.00 15.0
""",
}
OXIDE_CELLS = {
    "cristobalite-like": OXIDE,
    "fluorite-like": """LatticeParameter 5.58 5.58 5.58
Angles 90 90 90
XTal {si} 6 0.00 0.00 0.00 15.0
XTal {o} 6 0.25 0.25 0.25 20.0
XTal {o} 6 -0.25 -0.25 -0.25 20.0
Amorphous 2
""",
}


def species_lines(ion, with_oxygen):
    names = [ion, "Si"] + (["O"] if with_oxygen else [])
    return "".join("Atom %s %d %g %g\n" % ((n,) + ELEMENTS[n]) for n in names)


def make_input(ion, energy_kev, tilt, twist, target, doses, ions, temperature=300, extra=""):
    """target: 'crystal', 'amorphous', 'oxide' (a thick film), ('cap', nm, amorphous_below),
    or ('cell', name): amorphous Si or SiO2 in one of the cells of SILICON_CELLS or OXIDE_CELLS."""
    oxygen = target == "oxide" or (isinstance(target, tuple) and target[0] == "cap") or (
        isinstance(target, tuple) and target[1] in OXIDE_CELLS)
    text = species_lines(ion, oxygen)
    si, o = 2, 3
    if isinstance(target, tuple) and target[0] == "cell":
        name = target[1]
        text += OXIDE_CELLS[name].format(si=si, o=o) if name in OXIDE_CELLS else (
            SILICON_CELLS[name].format(si=si) + "Amorphous 2\n")
    elif target == "crystal":
        text += SILICON.format(si=si)
    elif target == "amorphous":
        text += SILICON.format(si=si) + "Amorphous 2\n"
    elif target == "oxide":
        text += OXIDE.format(si=si, o=o)
    else:
        _, nm, amorphous_below = target
        text += OXIDE.format(si=si, o=o) + "XMin 0\nXMax %g\nNextLayer\n" % (10 * nm)
        text += SILICON.format(si=si) + ("Amorphous 2\n" if amorphous_below else "") + "XMin %g\n" % (10 * nm)
    # A (100) wafer with its primary flat along <110>: the twist is a process sheet's.
    text += "ABC 1 0 0\nFLAT 0 1 1\n"
    text += "ENERGY %g\nTha %g\nPhi %g\nTemperature %g\nRareEvent 0\nNumberOfImplants %d\n" % (
        energy_kev * 1000, tilt, twist, temperature, ions)
    text += extra
    for i, d in enumerate(doses):
        if i:
            text += "NextSimulation\n"
        text += "Dose %.6g\n" % d
    return text + "HSTFile[ v ]\n"


class Runner:
    def __init__(self, program, workdir):
        self.program = program
        self.workdir = workdir
        self.count = 0

    def run(self, name, text, deeper_nm=50.0, profiles=False):
        folder = os.path.join(self.workdir, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "in.txt"), "w") as f:
            f.write(text)
        args = [self.program, "in.txt", str(deeper_nm), "1802", "9373"]
        if profiles:
            args.append("profile")
        r = subprocess.run(args, cwd=folder, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (name, r.returncode, r.stderr[-2000:]))
        rows = []
        for line in r.stdout.splitlines():
            if line.startswith("#"):
                continue
            v = line.split()
            rows.append({"dose": float(v[1]), "dose_so_far": float(v[2]), "ions": int(v[3]),
                         "rp": float(v[4]), "drp": float(v[5]), "skew": float(v[6]), "kurt": float(v[7]),
                         "deeper": float(v[8]), "retained": float(v[9]), "peak": float(v[10]),
                         "peak_nm": float(v[11]), "d10": float(v[12]), "d90": float(v[13]),
                         "jumps": int(v[14]), "folder": folder, "sim": int(v[0])})
        return rows


def ions_for(rp, drp, quick, error=0.01):
    n = 1.2 * (drp / rp / error) ** 2 if rp > 0 and drp > 0 else 2000
    n = int(min(max(n, 300), 20000))
    return max(n // 10, 100) if quick else n


def read_rows(path):
    with open(path) as f:
        lines = [l for l in f if not l.startswith("#")]
    return list(csv.DictReader(lines))


def dose_ladder(low, high, per_decade=8):
    steps = int(round(math.log10(high / low) * per_decade))
    cumulative = [low * 10 ** (i / per_decade) for i in range(steps + 1)]
    return [cumulative[0]] + [b - a for a, b in zip(cumulative, cumulative[1:])]


# Ion, keV, the cells, and a guess of Rp and dRp that sets the ions for 0.5 % on Rp.
CELL_CASES = [
    ("B", 5, list(SILICON_CELLS), (20.0, 10.7)), ("B", 100, list(SILICON_CELLS), (310.0, 75.0)),
    ("Cs", 50, list(SILICON_CELLS), (27.0, 8.0)), ("As", 50, list(OXIDE_CELLS), (37.5, 14.0)),
]

AMORPHIZATION = [  # ion, measured range of the dose of a continuous amorphous layer at 300 K
    ("Sb", "5e13 to 1.5e14", 5e13, 1.5e14), ("In", "5e13 to 1.5e14", 5e13, 1.5e14),
    ("As", "1e14 to 3e14", 1e14, 3e14), ("Ge", "2e14 to 5e14", 2e14, 5e14),
    ("Si", "5e14 to 2e15", 5e14, 2e15), ("P", "5e14 to 2e15", 5e14, 2e15),
    ("B", "none up to 1e16", 1e16, None),
]


def main():
    program, calib, output = (os.path.abspath(a) for a in sys.argv[1:4])
    quick = "--quick" in sys.argv
    if "--from" in sys.argv:
        with open(sys.argv[sys.argv.index("--from") + 1]) as f:
            results = {tuple(k): v for k, v in json.load(f)}
        write_report(results, calib, output, os.path.dirname(output), quick)
        return
    jobs = os.cpu_count() or 2
    docs = os.path.dirname(os.path.abspath(output))
    work = tempfile.mkdtemp(prefix="morvex-validation-")
    runner = Runner(program, work)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    futures = {}

    def submit(key, *args, **kw):
        futures[key] = pool.submit(runner.run, *args, **kw)

    per_step = 40 if quick else 400
    # 1. Amorphization doses: dose series at two energies; temperature checks.
    for ion, _, low, high in AMORPHIZATION:
        top = 3e16 if ion == "B" else 2e16 if ion in ("Si", "P") else 3e15
        for e in (30, 100):
            submit(("am", ion, e, 300), "am_%s_%d" % (ion, e),
                   make_input(ion, e, 7, 22, "crystal", dose_ladder(1e12, top), per_step))
    for ion in ("As", "Si"):
        for t in (77, 350):
            top = 3e15 if ion == "As" else 3e16
            submit(("am", ion, 30, t), "am_%s_30_%dK" % (ion, t),
                   make_input(ion, 30, 7, 22, "crystal", dose_ladder(1e12, top), per_step, temperature=t))

    # 2. Profiles that follow the dose.
    n = 200 if quick else 4000
    for dose in (1e13, 1e14, 1e15):
        submit(("as15", dose), "as15_0deg_%g" % dose, make_input("As", 15, 0, 0, "crystal", [dose], n), profiles=True)
    submit(("as15", "amorphous"), "as15_amorphous", make_input("As", 15, 0, 0, "amorphous", [1e13], n), profiles=True)
    # The same under the native oxide a real wafer carries.
    for dose in (1e13, 1e14, 1e15):
        submit(("as15ox", dose), "as15_0deg_native_oxide_%g" % dose,
               make_input("As", 15, 0, 0, ("cap", 1.5, False), [dose], n), profiles=True)
    for dose in (1e12, 3e15):
        submit(("b15", dose), "b15_7deg_%g" % dose, make_input("B", 15, 7, 22, "crystal", [dose], n), profiles=True)
    submit(("sb50", "crystal"), "sb50_oxide_crystal", make_input("Sb", 50, 7, 22, ("cap", 3, False), [1e15], n),
           profiles=True)
    submit(("sb50", "amorphous"), "sb50_oxide_amorphous",
           make_input("Sb", 50, 7, 22, ("cap", 3, True), [1e15], n), profiles=True)
    submit(("sb50", "low"), "sb50_oxide_crystal_1e12", make_input("Sb", 50, 7, 22, ("cap", 3, False), [1e12], n),
           profiles=True)
    split = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "As_Si_dose_split.in")
    with open(split) as f:
        submit(("split",), "as_dose_split", f.read(), profiles=True)

    # 3. Ranges against measurements and tabulated moments.
    for row in read_rows(os.path.join(calib, "oosterhoff1988_sims_B_P_si100_7deg.csv")):
        e, rp, drp = float(row["energy_keV"]), float(row["Rp_nm"]), float(row["dRp_nm"])
        submit(("oost", row["ion"], e), "oost_%s_%g" % (row["ion"], e),
               make_input(row["ion"], e, 7, 27, "crystal", [5e14], ions_for(rp, drp, quick)))
    for row in read_rows(os.path.join(calib, "behar1995_measured_ranges_amorphous_si_without_B.csv")):
        ion, e, rp = row["ion"], float(row["energy_keV"]), float(row["Rp_nm"])
        if ion not in ELEMENTS:
            continue
        drp = float(row["dRp_nm"]) if row["dRp_nm"] else 0.4 * rp
        submit(("behar", ion, e), "behar_%s_%g" % (ion, e),
               make_input(ion, e, 0, 0, "amorphous", [1e12], ions_for(rp, drp, quick)))
    for row in read_rows(os.path.join(calib, "behar1995_measured_ranges_sio2.csv")):
        ion, e, rp = row["ion"], float(row["energy_keV"]), float(row["Rp_nm"])
        if ion not in ELEMENTS:
            continue
        drp = float(row["dRp_nm"]) if row["dRp_nm"] else 0.4 * rp
        submit(("sio2", ion, e), "sio2_%s_%g" % (ion, e),
               make_input(ion, e, 0, 0, "oxide", [1e12], ions_for(rp, drp, quick)))
    for row in read_rows(os.path.join(calib, "gibbons_suprem3_range_moments_si.csv")):
        ion, e = row["species"], float(row["energy_keV"])
        if ion not in ("B", "P", "As", "Sb") or e not in (10, 30, 100, 300) or row["flag"]:
            continue
        rp, drp = 1000 * float(row["Rp_um"]), 1000 * float(row["dRp_um"])
        submit(("gib", ion, e), "gibbons_%s_%g" % (ion, e),
               make_input(ion, e, 0, 0, "amorphous", [1e12], ions_for(rp, drp, quick)))

    # 5. Channeling tails: As under the native oxide against SIMS, B at 7 degrees, with and without
    # the electronic straggling, split for the deep tail.
    tail_ions = 300 if quick else 6000
    for tilt in (0, 10):
        for straggling in ("On", "Off"):
            submit(("tail", "As", tilt, straggling), "tail_as15_%ddeg_%s" % (tilt, straggling),
                   make_input("As", 15, tilt, 0, ("cap", 1.0, False), [1e14], tail_ions,
                              extra="RareEvent 2\nDivergence 0.3\nElectronicStraggling %s\n" % straggling),
                   profiles=True)
    for straggling in ("On", "Off"):
        submit(("tail", "B", 7, straggling), "tail_b15_7deg_%s" % straggling,
               make_input("B", 15, 7, 22, "crystal", [1e14], tail_ions,
                          extra="RareEvent 2\nDivergence 0.5\nElectronicStraggling %s\n" % straggling), profiles=True)

    # 4. Amorphous matter has no cell: the same solid given different cells.
    for ion, e, cells, rp_drp in CELL_CASES:
        for cell in cells:
            n = ions_for(*rp_drp, quick, error=0.005)
            submit(("cell", ion, e, cell), "cell_%s_%g_%s" % (ion, e, cell.replace(" ", "_")),
                   make_input(ion, e, 0, 0, ("cell", cell), [1e12], n))

    results = {}
    for key, fut in futures.items():
        try:
            results[key] = fut.result()
        except (RuntimeError, OSError) as err:
            print("# " + str(err), file=sys.stderr)
    # Kept with the runs, so that the report can be written again (--from).
    with open(os.path.join(work, "results.json"), "w") as f:
        json.dump([[list(k), v] for k, v in results.items()], f)
    print("# runs and results.json in %s" % work, file=sys.stderr)
    write_report(results, calib, output, docs, quick)


def fmt_dose(d):
    return "not reached" if d == 0 else "%.2g" % d


def stat_error(r):
    return r["drp"] / math.sqrt(max(r["ions"] * r["retained"], 1))


def write_report(results, calib, output, docs, quick):
    out = []
    w = out.append
    w("# Validation\n")
    w("Made by `tools/validate.sh`%s: every number below comes from that command. Each case runs in one "
      "process with fixed seeds (morvex-series); ± is one standard error of the mean depth.\n" %
      (" --quick (a tenth of the ions)" if quick else ""))
    w("Fitted: the damage constants of the species (`docs/keywords.md`), to the amorphization doses of table 1 at "
      "300 K (with the crystal turned at random where it was amorphous; not refitted for the random medium); and "
      "`RS0` of P (1.70 bohr), to the P rows of the (100) Si SIMS ranges of section 3, which it no "
      "longer checks independently. Only checked: everything else (temperature trends, the dose profiles, the "
      "B SIMS ranges, the ranges in amorphous Si and SiO2, the tabulated moments, the cells of section 4). "
      "Nothing of the random medium of amorphous matter is fitted: its density, composition and electron "
      "densities come from the layer, its interaction radius and simultaneous partners are those of the crystal. "
      "Nothing of the electronic straggling is fitted (Bohr's variance with Lindhard and Scharff's factor, "
      "`docs/physics.md`). Every other species keeps `RS0` 1.85.\n")

    w("Twists are measured from the <110> primary flat of a (100) wafer, as a process sheet gives them.\n")
    w("## 1. Dose of a continuous amorphous layer in (100) Si, 7° tilt, 22° twist\n")
    w("The dose at which the peak bin of the damage profile first reaches 90 %% of the amorphization density, "
      "from a dose series (8 steps per decade, %s ions per step), and the dose at 10 %%.\n" %
      ("40" if quick else "400"))
    w("| ion | energy (keV) | T (K) | dose at 10 % | dose at 90 % | 90 % / 10 % | measured (300 K) | in range |")
    w("|---|---|---|---|---|---|---|---|")
    series_plot = []
    for ion, measured, low, high in AMORPHIZATION:
        for e in (30, 100):
            rows = results.get(("am", ion, e, 300))
            if not rows:
                continue
            last = rows[-1]
            d10, d90 = last["d10"], last["d90"]
            if high is None:
                ok = "yes" if d90 == 0 or d90 > low else "no"
            else:
                ok = "yes" if low <= d90 <= high else "no"
            ratio = "%.1f" % (d90 / d10) if d10 and d90 else "-"
            w("| %s | %d | 300 | %s | %s | %s | %s | %s |" % (ion, e, fmt_dose(d10), fmt_dose(d90), ratio, measured, ok))
            series_plot.append(("%s %d keV" % (ion, e), rows))
    for ion in ("As", "Si"):
        for t in (77, 350):
            rows = results.get(("am", ion, 30, t))
            if rows:
                last = rows[-1]
                ratio = "%.1f" % (last["d90"] / last["d10"]) if last["d10"] and last["d90"] else "-"
                w("| %s | 30 | %d | %s | %s | %s | colder: lower; hotter: higher | |" %
                  (ion, t, fmt_dose(last["d10"]), fmt_dose(last["d90"]), ratio))
    jumps = sum(r[-1]["jumps"] for k, r in results.items() if k[0] == "am" and r)
    w("\nBatches (one ion each) that took a bin from below 10 %% to above 90 %% at once, over all series: %d.\n" % jumps)
    w("![peak amorphous fraction against dose](validation/amorphization.png)\n")
    plot_amorphization(series_plot, os.path.join(docs, "validation", "amorphization.png"))

    w("## 2. Profiles that follow the dose\n")
    w("| implant | dose | Rp (nm) | dRp (nm) | deeper than 50 nm | peak amorphous fraction |")
    w("|---|---|---|---|---|---|")
    for key, label in [(("as15", 1e13), "As 15 keV, 0°, (100) Si"), (("as15", 1e14), "As 15 keV, 0°, (100) Si"),
                       (("as15", 1e15), "As 15 keV, 0°, (100) Si"),
                       (("as15ox", 1e13), "As 15 keV, 0°, 1.5 nm native oxide on (100) Si"),
                       (("as15ox", 1e14), "As 15 keV, 0°, 1.5 nm native oxide on (100) Si"),
                       (("as15ox", 1e15), "As 15 keV, 0°, 1.5 nm native oxide on (100) Si"),
                       (("as15", "amorphous"), "As 15 keV, amorphous Si"),
                       (("b15", 1e12), "B 15 keV, 7°/22°, (100) Si"), (("b15", 3e15), "B 15 keV, 7°/22°, (100) Si"),
                       (("sb50", "low"), "Sb 50 keV, 7°, 3 nm SiO2 on (100) Si"),
                       (("sb50", "crystal"), "Sb 50 keV, 7°, 3 nm SiO2 on (100) Si"),
                       (("sb50", "amorphous"), "Sb 50 keV, 7°, 3 nm SiO2 on amorphous Si")]:
        rows = results.get(key)
        if not rows:
            continue
        r = rows[-1]
        w("| %s | %.2g | %.1f ± %.1f | %.1f | %.2f %% | %.2f |" % (label, r["dose"], r["rp"], stat_error(r), r["drp"],
                                                                100 * r["deeper"], r["peak"]))
    bare_first = 100 * results.get(("as15", 1e14), [{"deeper": float("nan")}])[-1]["deeper"] / 10
    w("\nA bare, perfect (100) surface channels a 0° beam strongly: until the surface turns amorphous (between 1e14 and 1e15 "
      "for As 15 keV at 0°) a large share of the ions runs deep. The 1.5 nm of native oxide of a real wafer "
      "dechannels most of them; describe it for 0° implants (`docs/materials.md`). "
      "On a bare surface no damage model calibrated to those doses can bring a 1e15 implant below 5 %% deeper than 50 nm: the first 1e14, "
      "below the dose at which As is measured to amorphize Si, already sends %.1f %% of it there "
      "(%.1f %% of 1e14, the row above).\n" % (bare_first, bare_first * 10))
    rows = results.get(("split",))
    if rows:
        w("\n`examples/As_Si_dose_split.in` (As 30 keV, 7°, recoils followed), its parts one after the other:\n")
        w("| part | dose of the part | dose so far | Rp (nm) | dRp (nm) | deeper than 50 nm | peak amorphous fraction |")
        w("|---|---|---|---|---|---|---|")
        for r in rows:
            w("| %d | %.2g | %.2g | %.1f ± %.1f | %.1f | %.2f %% | %.2f |" % (r["sim"], r["dose"], r["dose_so_far"], r["rp"],
                                                                       stat_error(r), r["drp"], 100 * r["deeper"], r["peak"]))
    w("\n![As 15 keV at 0° into (100) Si: profiles by dose](validation/as15_dose.png)\n")
    plot_profiles([(results.get(("as15", d)), "%g cm^-2" % d) for d in (1e13, 1e14, 1e15)] +
                  [(results.get(("as15ox", 1e15)), "1e15 cm^-2, 1.5 nm native oxide"),
                   (results.get(("as15", "amorphous")), "amorphous Si")],
                  "As 15 keV, 0 deg tilt, (100) Si: profile by dose", os.path.join(docs, "validation", "as15_dose.png"), 100)
    w("![Sb 50 keV through 3 nm SiO2](validation/sb50_dose.png)\n")
    plot_profiles([(results.get(("sb50", "low")), "1e12 cm^-2, crystal"), (results.get(("sb50", "crystal")), "1e15 cm^-2, crystal"),
                   (results.get(("sb50", "amorphous")), "1e15 cm^-2, amorphous Si")],
                  "Sb 50 keV, 7 deg, 3 nm SiO2 on (100) Si", os.path.join(docs, "validation", "sb50_dose.png"), 100)

    w("## 3. Ranges against measurements\n")
    table_ranges(w, results, "oost", read_rows(os.path.join(calib, "oosterhoff1988_sims_B_P_si100_7deg.csv")),
                 "(100) Si, 7° tilt, 27° twist, 5e14 cm⁻², against SIMS (Oosterhoff 1988)", "ion")
    table_ranges(w, results, "behar", read_rows(os.path.join(calib, "behar1995_measured_ranges_amorphous_si_without_B.csv")),
                 "amorphous Si, normal incidence, against RBS (Behar 1995; H by nuclear resonance, Li by neutron depth "
                 "profiling)", "ion")
    table_ranges(w, results, "sio2", read_rows(os.path.join(calib, "behar1995_measured_ranges_sio2.csv")),
                 "SiO2 (2.3 g/cm³), normal incidence, against RBS (Behar 1995)", "ion")
    ratio_table(w, results, calib)
    gib = []
    for row in read_rows(os.path.join(calib, "gibbons_suprem3_range_moments_si.csv")):
        gib.append({"ion": row["species"], "energy_keV": row["energy_keV"], "flag": row["flag"],
                    "Rp_nm": str(1000 * float(row["Rp_um"])), "dRp_nm": str(1000 * float(row["dRp_um"]))})
    table_ranges(w, results, "gib", gib, "amorphous Si, against the tabulated moments (Gibbons; LSS theory, "
                 "not a measurement)", "ion")
    w("![Rp against energy](validation/ranges.png)\n")
    plot_ranges(results, calib, os.path.join(docs, "validation", "ranges.png"))

    w("## 4. Amorphous matter has no cell\n")
    w("The same amorphous solid given cells of the same density and composition, normal incidence, ions for "
      "about 0.5 % statistical error on Rp. The spread is the largest Rp (dRp) over the smallest, less one.\n")
    w("| ion | energy (keV) | target | cell | Rp (nm) | dRp (nm) |")
    w("|---|---|---|---|---|---|")
    spreads = []
    for ion, e, cells, _ in CELL_CASES:
        found = [(c, results[("cell", ion, e, c)][-1]) for c in cells if results.get(("cell", ion, e, c))]
        target = "SiO2" if cells[0] in OXIDE_CELLS else "a-Si"
        for c, r in found:
            w("| %s | %g | %s | %s | %.2f ± %.2f | %.2f |" % (ion, e, target, c, r["rp"], stat_error(r), r["drp"]))
        if len(found) > 1:
            rps = [r["rp"] for _, r in found]
            drps = [r["drp"] for _, r in found]
            spreads.append("%s %g keV in %s: Rp %.1f %%, dRp %.1f %%" % (ion, e, target, 100 * (max(rps) / min(rps) - 1),
                                                                        100 * (max(drps) / min(drps) - 1)))
    w("\nSpread over the cells: " + "; ".join(spreads) + ".\n")
    tail_report(w, results, calib, docs)
    with open(output + ".tmp", "w") as f:
        f.write("\n".join(out) + "\n")
    os.replace(output + ".tmp", output)


def ratio_table(w, results, calib):
    """The same ion at the same energy in amorphous Si and in SiO2: the two data sets against each other."""
    asi = {(r["ion"], float(r["energy_keV"])): float(r["Rp_nm"]) for r in
           read_rows(os.path.join(calib, "behar1995_measured_ranges_amorphous_si_without_B.csv"))}
    ox = {(r["ion"], float(r["energy_keV"])): float(r["Rp_nm"]) for r in
          read_rows(os.path.join(calib, "behar1995_measured_ranges_sio2.csv"))}
    pairs = []
    for key in sorted(set(asi) & set(ox)):
        a, o = results.get(("behar",) + key), results.get(("sio2",) + key)
        if a and o:
            pairs.append((key, asi[key] / ox[key], a[-1]["rp"] / o[-1]["rp"]))
    if not pairs:
        return
    w("### The same ion in amorphous Si and in SiO2\n")
    w("Rp in amorphous Si over Rp in SiO2 at the same energy. The two films stop an ion alike (Morvex: within a "
      "few per cent for every ion); where the measured ratio departs from that far beyond the RBS errors, the two "
      "data sets disagree with each other for that ion, and no model of the medium can follow both.\n")
    w("| ion | energy (keV) | measured | Morvex |")
    w("|---|---|---|---|")
    for (ion, e), m, s in pairs:
        w("| %s | %g | %.2f | %.2f |" % (ion, e, m, s))
    w("")


def table_ranges(w, results, tag, rows, title, ion_key):
    w("### %s\n" % title)
    w("| ion | energy (keV) | Rp measured (nm) | Rp Morvex (nm) | deviation | dRp measured (nm) | dRp Morvex (nm) | deviation |")
    w("|---|---|---|---|---|---|---|---|")
    devs = {}
    drp_devs = []
    for row in rows:
        key = (tag, row[ion_key], float(row["energy_keV"]))
        r = results.get(key)
        if not r:
            continue
        r = r[-1]
        rp = float(row["Rp_nm"])
        drp = float(row["dRp_nm"]) if row["dRp_nm"] else 0
        d1 = 100 * (r["rp"] / rp - 1)
        d2 = "%+.0f %%" % (100 * (r["drp"] / drp - 1)) if drp else "-"
        devs.setdefault(row[ion_key], []).append(d1)
        if drp:
            drp_devs.append(100 * (r["drp"] / drp - 1))
        w("| %s | %g | %g | %.1f ± %.1f | %+.1f %% | %s | %.1f | %s |" % (row[ion_key], float(row["energy_keV"]), rp, r["rp"],
                                                                    stat_error(r), d1, drp if drp else "-", r["drp"], d2))
    w("\nMean deviation of Rp by ion: " + ", ".join("%s %+.1f %% (%d)" % (k, sum(v) / len(v), len(v))
                                                     for k, v in devs.items()) + ".")
    every = [d for v in devs.values() for d in v]
    if every:
        w("Mean |deviation| of Rp over the %d rows: %.1f %%" % (len(every), sum(abs(d) for d in every) / len(every)) +
          ("; of dRp over the %d rows that give it: %.1f %%." % (len(drp_devs), sum(abs(d) for d in drp_devs) / len(drp_devs))
           if drp_devs else ".") + "\n")
    else:
        w("")


def profile_of(rows):
    """Depth (nm, lower bin edge) and fraction of the ions per nm of a run's last simulation."""
    path = os.path.join(rows[-1]["folder"], "profile.%d" % rows[-1]["sim"])
    prof = []
    with open(path) as f:
        for line in f:
            v = line.split()
            prof.append(float(v[1]))
    return prof


def tail_report(w, results, calib, docs):
    w("## 5. Channeling tails\n")
    w("As 15 keV, 1e14 cm⁻², through 1 nm of native oxide into (100) Si at 0° and 10° tilt (twist 0 from the "
      "<110> flat, divergence 0.3°), against the SIMS of Tasch et al. 1994 read off their figure (about ×2); "
      "B 15 keV, 1e14 cm⁻², 7° tilt, 22° twist. Rare-event splitting on (2 decades); the concentration is the "
      "mean over ±5 nm. \"Off\" is the run without electronic straggling, as before it was added.\n")
    rows = read_rows(os.path.join(calib, "tasch1994_as15kev_channeling_tails_FIGURE_READ.csv"))
    w("| tilt | depth (nm) | measured (cm⁻³) | straggling | Morvex (cm⁻³) | Morvex / measured |")
    w("|---|---|---|---|---|---|")
    for row in rows:
        tilt, depth, conc = int(float(row["tilt_deg"])), int(float(row["depth_nm"])), float(row["conc_cm3"])
        if depth < 50:
            continue
        for straggling in ("On", "Off"):
            r = results.get(("tail", "As", tilt, straggling))
            if not r:
                continue
            prof = profile_of(r)
            c = sum(prof[depth - 5:depth + 5]) / 10 * float(row["dose_cm2"]) / 1e-7
            w("| %d° | %d | %.1e | %s | %.2g | %.2f |" % (tilt, depth, conc, straggling, c, c / conc))
    w("")
    for tilt in (0, 10):
        w("![As 15 keV %d deg: channeling tail against SIMS](validation/tail_as15_%ddeg.png)\n" % (tilt, tilt))
        meas = [(float(r["depth_nm"]), float(r["conc_cm3"])) for r in rows if int(float(r["tilt_deg"])) == tilt]
        plot_tail([(results.get(("tail", "As", tilt, s)), "straggling " + s) for s in ("On", "Off")], meas, 1e14,
                  "As 15 keV, 1e14 cm^-2, %d deg, 1 nm oxide on (100) Si" % tilt,
                  os.path.join(docs, "validation", "tail_as15_%ddeg.png" % tilt), 300)
    w("![B 15 keV 7 deg: channeling tail](validation/tail_b15_7deg.png)\n")
    plot_tail([(results.get(("tail", "B", 7, s)), "straggling " + s) for s in ("On", "Off")], [], 1e14,
              "B 15 keV, 1e14 cm^-2, 7 deg tilt, 22 deg twist, (100) Si",
              os.path.join(docs, "validation", "tail_b15_7deg.png"), 350)


def plot_tail(cases, measured, dose, title, png, xmax):
    os.makedirs(os.path.dirname(png), exist_ok=True)
    curves = []
    for rows, label in cases:
        if rows:
            path = os.path.join(rows[-1]["folder"], "profile.%d" % rows[-1]["sim"])
            curves.append("'%s' using ($1+0.5):($2>0?$2*%g:1/0) with lines lw 2 title '%s'" % (path, dose / 1e-7, label))
    data = png + ".dat"
    if measured:
        with open(data, "w") as f:
            for d, c in measured:
                f.write("%g %g\n" % (d, c))
        curves.append("'%s' using 1:2 with points pt 7 ps 2 title 'SIMS (Tasch 1994, x2)'" % data)
    if curves:
        gnuplot("set terminal pngcairo size 900,600\nset output '%s'\nset logscale y\nset xrange [0:%g]\n"
                "set yrange [1e14:*]\nset xlabel 'depth (nm)'\nset ylabel 'concentration (cm^-3)'\nset grid\n"
                "set title '%s'\nplot %s\n" % (png, xmax, title, ", ".join(curves)))
    if os.path.exists(data):
        os.remove(data)


def gnuplot(script):
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as err:
        print("# gnuplot could not draw a plot: %s" % err, file=sys.stderr)


def plot_amorphization(series, png):
    os.makedirs(os.path.dirname(png), exist_ok=True)
    data = png + ".dat"
    with open(data, "w") as f:
        for label, rows in series:
            f.write("# %s\n" % label)
            for r in rows:
                f.write("%g %g\n" % (r["dose_so_far"], r["peak"]))
            f.write("\n\n")
    plots = ", ".join("'%s' index %d using 1:2 with linespoints title '%s'" % (data, i, label)
                      for i, (label, _) in enumerate(series))
    gnuplot("set terminal pngcairo size 900,600\nset output '%s'\nset logscale x\nset xlabel 'dose (cm^-2)'\n"
            "set ylabel 'peak amorphous fraction'\nset key outside right\nset grid\n"
            "set title '(100) Si, 7 deg tilt, 300 K: peak of the damage profile'\nplot %s\n" % (png, plots))
    os.remove(data)


def plot_profiles(cases, title, png, xmax):
    curves = []
    for rows, label in cases:
        if rows:
            path = os.path.join(rows[-1]["folder"], "profile.%d" % rows[-1]["sim"])
            curves.append("'%s' using ($1+0.5):($2>0?$2:1/0) with lines lw 2 title '%s'" % (path, label))
    if curves:
        gnuplot("set terminal pngcairo size 900,600\nset output '%s'\nset logscale y\nset xrange [0:%g]\n"
                "set xlabel 'depth (nm)'\nset ylabel 'fraction of the ions per nm'\nset grid\nset title '%s'\n"
                "plot %s\n" % (png, xmax, title, ", ".join(curves)))


def plot_ranges(results, calib, png):
    data = png + ".dat"
    blocks = []
    with open(data, "w") as f:
        for tag, ion in [("oost", "B"), ("oost", "P"), ("behar", "Cu"), ("behar", "Sn"), ("sio2", "As")]:
            pts = sorted((k[2], v[-1]["rp"]) for k, v in results.items() if k[0] == tag and k[1] == ion and v)
            if not pts:
                continue
            f.write("# %s %s\n" % (tag, ion))
            for e, rp in pts:
                f.write("%g %g\n" % (e, rp))
            f.write("\n\n")
            blocks.append((tag, ion))
    meas = {"oost": "oosterhoff1988_sims_B_P_si100_7deg.csv", "behar": "behar1995_measured_ranges_amorphous_si_without_B.csv",
            "sio2": "behar1995_measured_ranges_sio2.csv"}
    names = {"oost": "(100) Si 7 deg", "behar": "a-Si", "sio2": "SiO2"}
    mdata = png + ".meas"
    with open(mdata, "w") as f:
        for tag, ion in blocks:
            for row in read_rows(os.path.join(calib, meas[tag])):
                if row["ion"] == ion:
                    f.write("%s %s\n" % (row["energy_keV"], row["Rp_nm"]))
            f.write("\n\n")
    plots = []
    for i, (tag, ion) in enumerate(blocks):
        plots.append("'%s' index %d using 1:2 with lines lw 2 lc %d title '%s in %s, Morvex'" % (data, i, i + 1, ion, names[tag]))
        plots.append("'%s' index %d using 1:2 with points pt 7 lc %d title '%s in %s, measured'" % (mdata, i, i + 1, ion, names[tag]))
    gnuplot("set terminal pngcairo size 900,600\nset output '%s'\nset logscale xy\nset xlabel 'energy (keV)'\n"
            "set ylabel 'Rp (nm)'\nset key right bottom\nset grid\nset title 'Mean projected range against energy'\n"
            "plot %s\n" % (png, ", ".join(plots)))
    os.remove(data)
    os.remove(mdata)


if __name__ == "__main__":
    main()

// Exit statuses of the input stage, one per kind of wrong input.
#pragma once

namespace morvex {

constexpr int kStatusCannotOpen = 300;          // input file missing or unreadable
constexpr int kStatusTooManySpecies = 404;      // more than kMaxSpecies Atom keywords
constexpr int kStatusNoFlat = 500;              // FLAT null and ABC not (1,0,0) or (1,1,0)
constexpr int kStatusDoseDistribution = 501;    // dose distribution exceeds the dose
constexpr int kStatusIncompleteText = 600;      // end of file inside a text value
constexpr int kStatusListTooLong = 601;         // a list without its closing 0.0 in time
constexpr int kStatusBoolean = 602;             // a switch word that is not On/Off/Yes/No/1/0
constexpr int kStatusTextTooLong = 603;         // a text value longer than its buffer
constexpr int kStatusPairIndex = 604;           // SpecificPotential Z outside 0..99
constexpr int kStatusAtomSymbol = 605;          // Atom symbol without a leading capital letter
constexpr int kStatusAtomMass = 606;            // Atom mass outside kMinAtomMass..kMaxAtomMass
constexpr int kStatusAtomNumber = 607;          // Atom Z outside 1..102
constexpr int kStatusNoSimulation = 608;        // dose splitting left no simulation to run
constexpr int kStatusIntegerRange = 609;        // integer keyword value beyond its type
constexpr int kStatusTooManyLayers = 610;       // more layers than MAXLAYER
constexpr int kStatusSite = 612;                // XTal/XTal2: lattice type, fraction or position out of range
constexpr int kStatusCellEdges = 613;           // LatticeParameter outside the cell edges a crystal can have
constexpr int kStatusCellAngles = 614;          // Angles that no cell can have
constexpr int kStatusDamageBinWidth = 615;      // AnchoCajas outside the bin widths of a damage profile
constexpr int kStatusImplantCount = 616;        // NumberOfImplants not positive
constexpr int kStatusImplantValue = 617;        // ENERGY not positive, Dose or Temperature negative
constexpr int kStatusTableName = 618;           // EDTFile that is not a plain file name
constexpr int kStatusProjectile = 619;          // a Projectiles entry that is not a species

}  // namespace morvex

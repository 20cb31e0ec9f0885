// Every exit status the program ends with, each named once here with its one
// meaning. The numbers are what users and scripts see (the shell shows them
// modulo 256) and never change; two meanings that have always shared a
// number keep it and say so.
#pragma once

namespace morvex {

// The farm.
constexpr int kNoWorkerStartedStatus = -1;  // no worker could be started
constexpr int kNoWorkerLeftStatus = -2;     // every worker of a simulation ended, none could replace them
constexpr int kPvmFailureStatus = -3;       // PVM's daemon ended or no longer answers
constexpr int kTooFewWorkersStatus = -4;    // fewer than half the workers of "load" started
constexpr int kDeadlockStatus = 70;         // in-memory farm: a wait for a message no peer will send

// Files, memory and consistency.
constexpr int kStatusCannotOpen = 300;       // input file missing or unreadable
constexpr int kCannotReadStatus = 300;       // load, screening, density or damage file missing or unusable
constexpr int kMissingPlotFileStatus = 300;  // a profile to plot is missing
constexpr int kCannotWriteStatus = 301;      // an output or table file cannot be written
constexpr int kNoMemoryStatus = 302;         // memory cannot be allocated
constexpr int kConsistencyStatus = 303;      // an internal consistency condition failed
constexpr int kFolderInUseStatus = 304;      // another run is using the output folder

// The simulation.
constexpr int kNoPartnerStatus = 400;        // a collision step without any partner
constexpr int kTooManySitesStatus = 401;     // more basis sites in a crystal than it can hold
constexpr int kSplittingZonesStatus = 402;   // too many splitting zones, or a negative RareEvent
constexpr int kEmptyMapStatus = 403;         // an empty three-dimensional histogram
constexpr int kStatusTooManySpecies = 404;   // more than kMaxSpecies Atom keywords
constexpr int kNoLayerStatus = 405;          // an atom between the surfaces in no layer
constexpr int kUnjoinableStatus = 406;       // the profiles of a split dose cannot be joined
constexpr int kBeyondNuclearTables = 407;    // an energy or impact parameter beyond the nuclear tables

// Physical models and doses.
constexpr int kStatusNoFlat = 500;                // FLAT null and ABC not (1,0,0) or (1,1,0)
constexpr int kStatusDoseDistribution = 501;      // dose distribution exceeds the dose
constexpr int kUnknownStoppingModelStatus = 502;  // an unknown stopping model name
constexpr int kUnknownIonizationModelStatus = 503;  // an unknown ionization model name
constexpr int kBeyondElectronicTables = 504;      // a species the friction or stopping tables cannot hold

// The input file.
constexpr int kStatusIncompleteText = 600;   // end of file inside a text value
constexpr int kStatusListTooLong = 601;      // a list without its closing 0.0 in time
// The layers cannot be built (too many, a layer without sites among several,
// a site naming an undefined species). Shares 601 with kStatusListTooLong:
// users have always seen 601 for both.
constexpr int kLayerListStatus = 601;
constexpr int kStatusBoolean = 602;          // a switch word that is not On/Off/Yes/No/1/0
constexpr int kStatusTextTooLong = 603;      // a text value longer than its buffer
constexpr int kStatusPairIndex = 604;        // SpecificPotential Z outside 0..99
constexpr int kStatusAtomSymbol = 605;       // Atom symbol without a leading capital letter
constexpr int kStatusAtomMass = 606;         // Atom mass outside kMinAtomMass..kMaxAtomMass
constexpr int kStatusAtomNumber = 607;       // Atom Z outside 1..102
constexpr int kStatusNoSimulation = 608;     // dose splitting left no simulation to run
constexpr int kStatusIntegerRange = 609;     // integer keyword value beyond its type
constexpr int kStatusTooManyLayers = 610;    // more layers than MAXLAYER
constexpr int kBadDamageParameterStatus = 611;  // DisplacementEnergy or AmorphizationDensity not positive
constexpr int kStatusSite = 612;             // XTal/XTal2: lattice type, fraction or position out of range
constexpr int kStatusCellEdges = 613;        // LatticeParameter outside the cell edges a crystal can have
constexpr int kStatusCellAngles = 614;       // Angles that no cell can have
constexpr int kStatusDamageBinWidth = 615;   // AnchoCajas outside the bin widths of a damage profile
constexpr int kStatusImplantCount = 616;     // NumberOfImplants not positive
constexpr int kStatusImplantValue = 617;     // ENERGY not positive, Dose or Temperature negative
constexpr int kStatusTableName = 618;        // EDTFile or HSTFile that is not a single file name of the folder
constexpr int kStatusProjectile = 619;       // a Projectiles entry that is not a species
constexpr int kStatusIonsPerBatch = 620;     // IonsPerBatch outside 1..kMaxIonsPerBatch
constexpr int kStatusNotANumber = 621;       // a word, a glued unit or the end of the file where a number belongs
constexpr int kStatusValueRange = 622;       // a number outside the range of its keyword
constexpr int kStatusNearMiss = 623;         // a word that resembles a keyword, followed by a value
constexpr int kStatusGnuplotCommand = 624;   // a gnuplot text that runs a command or writes or loads a file
constexpr int kStatusInputBounds = 625;      // an input file larger, or with more simulations, than a run reads
constexpr int kStatusAtomElement = 626;      // an Atom symbol that is not the element of its Z

}  // namespace morvex

/*
 * Turns the summaries of a run into a readable text block per simulation (SummaryText) and one
 * JSON document for the whole run (SummaryJson), both built by string concatenation with
 * printf-style number formatting. Every JSON number goes through JsonNumber, which writes a NaN or
 * an infinity as null, and every JSON string through JsonString, which escapes quotes, backslashes
 * and control bytes and turns each byte that does not start a valid UTF-8 sequence into U+FFFD. A
 * missing depth becomes null in JSON and "none" or "?" in the text. ProfileCsvName names each
 * species' CSV file.
 */
#include "output/run_summary.h"

#include <cmath>
#include <cstdio>

namespace morvex {

namespace {

// Formats into 48 bytes; the default "%.4g" keeps four significant digits, so 123.456 becomes
// "123.5".
std::string Num(double value, const char* format = "%.4g") {
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

// JSON has no NaN or infinity: such a number is null.
std::string JsonNumber(double value) { return std::isfinite(value) ? Num(value, "%.6g") : "null"; }

// The length of the UTF-8 sequence at text[i], or 0 when the bytes there are
// not one (a stray continuation byte, a cut or overlong sequence, a surrogate,
// a code point beyond U+10FFFF).
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  // Bytes past the end read as 0, which fails every continuation test, so a sequence cut at the
  // end of the text gives 0 and nothing beyond the text is read.
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  // Lead bytes 0xC0 and 0xC1 are left out: they would only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    // After 0xE0 the second byte must be at least 0xA0, else the form is overlong; after 0xED at
    // most 0x9F, which keeps out the surrogates.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    // After 0xF0 the second byte starts at 0x90 (overlong below); after 0xF4 it ends at 0x8F, so
    // nothing passes U+10FFFF. Lead bytes above 0xF4 reach the else and give 0.
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Only the second byte has a narrowed range; the later ones are any continuation byte, 0x80 to
  // 0xBF.
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

// A JSON string of any bytes: the input file's name and its species symbols
// may hold bytes that are not UTF-8, and each such byte becomes U+FFFD.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
    } else if (n > 1) {
      out.append(text, i, n);
      i += n;
    } else {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        char buffer[8];
        std::snprintf(buffer, sizeof(buffer), "\\u%04x", static_cast<unsigned>(c));
        out += buffer;
      } else {
        out += c;
      }
      ++i;
    }
  }
  return out + "\"";
}

std::string DepthText(const std::optional<double>& depth, const DepthUncertainty& u) {
  if (!depth) return "none (the peak is below)";
  // Depth 85.3 with band edges 80.1 and 91.2, set by one record, reads "85.3 nm (80.1 to 91.2 nm
  // within the errors; set by one record)"; a missing edge reads "?".
  std::string out = Num(*depth) + " nm (" + (u.shallowNm ? Num(*u.shallowNm) : std::string("?")) + " to " +
                    (u.deepNm ? Num(*u.deepNm) : std::string("?")) + " nm within the errors";
  return out + (u.setByOneRecord ? "; set by one record)" : ")");
}

// A level as the input would write it: 1e17, 2.5e18.
std::string LevelText(double level) {
  // The floor of log10 splits off the exponent: 2.5e18 gives exponent 18 and mantissa 2.5, written
  // "2.5e18"; 1e17 gives "1e17".
  const int exponent = static_cast<int>(std::floor(std::log10(level)));
  const double mantissa = level / std::pow(10.0, exponent);
  return Num(mantissa, "%.3g") + "e" + std::to_string(exponent);
}

std::string JunctionsText(const std::vector<JunctionDepth>& junctions) {
  std::string out;
  for (size_t i = 0; i < junctions.size(); ++i) {
    const JunctionDepth& j = junctions[i];
    // Entries are joined by ",\n" with a four-space indent; only the first non-background entry
    // says "falls below", so the lines read as one sentence. The last newline is added only when
    // there is an entry.
    out += i == 0 ? "    " : ",\n    ";
    if (j.background) {
      out += "meets the background doping " + LevelText(j.level) + " cm^-3 at " + DepthText(j.depthNm, j.uncertainty);
    } else {
      out += std::string(i == 0 ? "falls below " : "below ") + LevelText(j.level) + " cm^-3 at " +
             DepthText(j.depthNm, j.uncertainty);
    }
  }
  return junctions.empty() ? out : out + "\n";
}

std::string OptionalJson(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : std::string("null");
}

std::string JunctionsJson(const std::vector<JunctionDepth>& junctions) {
  std::string out;
  for (size_t i = 0; i < junctions.size(); ++i) {
    const JunctionDepth& j = junctions[i];
    // Without a depth the band edges and one_record are written null, whatever the uncertainty
    // holds.
    const bool known = j.depthNm.has_value();
    out += std::string(i == 0 ? "" : ", ") + "{\"level_cm3\": " + JsonNumber(j.level) +
           ", \"background\": " + (j.background ? "true" : "false") + ", \"depth_nm\": " + OptionalJson(j.depthNm) +
           ", \"min_nm\": " + (known ? OptionalJson(j.uncertainty.shallowNm) : "null") +
           ", \"max_nm\": " + (known ? OptionalJson(j.uncertainty.deepNm) : "null") +
           ", \"one_record\": " + (known ? (j.uncertainty.setByOneRecord ? "true" : "false") : "null") + "}";
  }
  return out;
}

std::string MomentsText(const PearsonMoments& m) {
  // The moments are in angstrom and the factor 0.1 gives nm: a mean of 850 reads "Rp 85 nm".
  return "Rp " + Num(m.mean * 0.1) + " nm, dRp " + Num(m.straggle * 0.1) + " nm, skewness " + Num(m.skewness) +
         ", kurtosis " + Num(m.kurtosis);
}

std::string DualPearsonText(const DualPearsonFit& f) {
  // Without a fit only the reason is shown.
  if (!f.fitted) return "    dual Pearson: none, " + f.reason + "\n";
  // The reason, when there is one beside a fit, follows the fit's quality after a colon.
  return "    dual Pearson: head " + MomentsText(f.head) + ";\n      tail " + MomentsText(f.tail) +
         "; tail dose fraction " + Num(f.tailFraction) + ";\n      " + Num(f.rmsLog10, "%.3f") +
         " decade from the profile (RMS of log10 over its " + std::to_string(f.qualityBins) +
         " bins from the peak to 1e-3 of it with errors below 10 %)" + (f.reason.empty() ? "" : ": " + f.reason) +
         "\n";
}

std::string MomentsJson(const PearsonMoments& m) {
  return "{\"rp_nm\": " + JsonNumber(m.mean * 0.1) + ", \"drp_nm\": " + JsonNumber(m.straggle * 0.1) +
         ", \"skewness\": " + JsonNumber(m.skewness) + ", \"kurtosis\": " + JsonNumber(m.kurtosis) + "}";
}

std::string DualPearsonJson(const DualPearsonFit& f) {
  if (!f.fitted) {
    // The unfitted form has every key of the fitted one, with nulls, so an entry's shape does not
    // hang on the fit.
    return "{\"fitted\": false, \"head\": null, \"tail\": null, \"tail_dose_fraction\": null, \"rms_log10\": null, "
           "\"quality_bins\": " + std::to_string(f.qualityBins) + ", \"within_0_1_decade\": false, \"reason\": " +
           JsonString(f.reason) + "}";
  }
  // within_0_1_decade compares rmsLog10 with kGoodFitLog10; an empty reason is written null.
  return "{\"fitted\": true, \"head\": " + MomentsJson(f.head) + ", \"tail\": " + MomentsJson(f.tail) +
         ", \"tail_dose_fraction\": " + JsonNumber(f.tailFraction) + ", \"rms_log10\": " + JsonNumber(f.rmsLog10) +
         ", \"quality_bins\": " + std::to_string(f.qualityBins) + ", \"within_0_1_decade\": " +
         (f.rmsLog10 <= kGoodFitLog10 ? "true" : "false") + ", \"reason\": " +
         (f.reason.empty() ? std::string("null") : JsonString(f.reason)) + "}";
}

// A fraction of 0.0123 reads "1.23 %".
std::string Percent(double fraction) { return Num(100.0 * fraction, "%.3g") + " %"; }

}  // namespace

std::string ProfileCsvName(int simulation, int species) {
  char buffer[48];
  // Zero-padded to two digits: simulation 3, species 1 gives "profile_03_01.csv"; numbers above 99
  // take more digits.
  std::snprintf(buffer, sizeof(buffer), "profile_%02d_%02d.csv", simulation, species);
  return buffer;
}

std::string SummaryText(const SimulationSummary& s) {
  const ImplantDescription& i = s.implant;
  // The heading begins with an empty line, which parts it from the output before it.
  std::string out = "\nSummary of simulation " + std::to_string(s.number) + ": " + i.ion + " " + Num(i.energyKeV) +
                    " keV, tilt " + Num(i.tiltDegree) + " deg, twist " + Num(i.twistDegree) + " deg, dose " +
                    Num(i.dose) + " cm^-2; " + std::to_string(i.ionsSimulated) + " ions simulated in " +
                    Num(s.seconds, "%.1f") + " s\n";
  // A damaged start is followed by a note on how to start undamaged.
  out += "  target: " + TargetHistoryText(s.target) +
         (s.target.start == TargetHistory::Start::DAMAGED
              ? " (it starts on the damage they left; FreshTarget On starts it undamaged)\n"
              : "\n");
  for (const SpeciesSummary& sp : s.species) {
    const ProfileSummary& p = sp.profile;
    // Records and weights say how well the profile is sampled and that the
    // whole dose is in it; the keys of summary.json keep the older names.
    out += "  " + sp.symbol + " (species " + std::to_string(sp.species) + "): profile in " + sp.profileCsv + " from " +
           std::to_string(p.virtualIons) + " records (virtual ions: each ion, or each branch of a split ion); their "
           "weights add up to " + Num(p.realIons) + ", the real ions that the dose puts on the ImplantationArea\n";
    out += "    Rp " + Num(p.rpNm) + " nm, dRp " + Num(p.drpNm) + " nm, skewness " + Num(p.skewness) +
           ", kurtosis " + Num(p.kurtosis) + "\n";
    // The lateral line appears only when the lateral moments are known; the JSON then writes null
    // for them.
    if (p.lateral.known) {
      out += "    lateral straggle " + Num(p.lateral.straggleNm) + " nm, lateral kurtosis " + Num(p.lateral.kurtosis) +
             " (about the mean, over both surface axes)\n";
    }
    out += "    peak " + Num(p.peakConcentration) + " cm^-3 at " + Num(p.peakDepthNm) + " nm; retained dose " +
           Num(p.retainedDose) + " cm^-2; back-scattered " + Percent(p.backScatteredFraction) + ", transmitted " +
           Percent(p.transmittedFraction) + "\n";
    out += JunctionsText(p.junctions);
    // A profile that Pearson IV does not admit gives the reason.
    out += p.pearson.admitted ? "    Pearson IV: admitted by these moments\n"
                              : "    Pearson IV: none, " + p.pearson.reason + "\n";
    out += DualPearsonText(p.dualPearson);
  }
  return out;
}

std::string SummaryJson(const RunSummary& run) {
  // The schema tag comes first, then the input's name.
  std::string out = "{\n  \"schema\": " + JsonString(kSummarySchema) + ",\n  \"input\": " + JsonString(run.input) +
                    ",\n  \"simulations\": [";
  for (size_t n = 0; n < run.simulations.size(); ++n) {
    const SimulationSummary& s = run.simulations[n];
    const ImplantDescription& i = s.implant;
    out += n == 0 ? "\n" : ",\n";
    // prior_simulations is [first, last] when firstSimulation is above 0, otherwise an empty
    // array.
    out += "    {\"simulation\": " + std::to_string(s.number) + ", \"ion\": " + JsonString(i.ion) +
           ", \"energy_keV\": " + JsonNumber(i.energyKeV) + ", \"tilt_deg\": " + JsonNumber(i.tiltDegree) +
           ", \"twist_deg\": " + JsonNumber(i.twistDegree) + ", \"dose_cm2\": " + JsonNumber(i.dose) +
           ", \"ions_simulated\": " + std::to_string(i.ionsSimulated) + ", \"seconds\": " + JsonNumber(s.seconds) +
           ",\n     \"target_start\": " + JsonString(TargetStartWord(s.target.start)) +
           ", \"prior_dose_cm2\": " + JsonNumber(s.target.priorDose) + ", \"prior_simulations\": " +
           (s.target.firstSimulation > 0 ? "[" + std::to_string(s.target.firstSimulation) + ", " +
                                               std::to_string(s.target.lastSimulation) + "]"
                                         : std::string("[]")) +
           ",\n     \"species\": [";
    for (size_t k = 0; k < s.species.size(); ++k) {
      const SpeciesSummary& sp = s.species[k];
      const ProfileSummary& p = sp.profile;
      // A missing depth is written null.
      auto depth = [](const std::optional<double>& d) { return d ? JsonNumber(*d) : std::string("null"); };
      // The range the bin errors allow and whether one record sets the depth; null without a depth.
      auto uncertainty = [&](int i, const char* level) {
        const DepthUncertainty& u = p.depthBelowUncertainty[i];
        const bool known = p.depthBelowNm[i].has_value();
        const std::string key = std::string("\"depth_below_") + level;
        // Each piece starts with ", " so that it can follow another key; the first call's is cut
        // by substr(2) where it opens a line.
        return ", " + key + "_min_nm\": " + (known ? depth(u.shallowNm) : "null") + ", " + key +
               "_max_nm\": " + (known ? depth(u.deepNm) : "null") + ", " + key + "_one_record\": " +
               (known ? (u.setByOneRecord ? "true" : "false") : "null");
      };
      out += k == 0 ? "\n" : ",\n";
      // Indices 0 and 1 of depthBelowNm follow kJunctionLevels, 1e16 and 1e17, which name the
      // fixed keys; the Pearson IV reason is null when admitted.
      out += "       {\"species\": " + std::to_string(sp.species) + ", \"symbol\": " + JsonString(sp.symbol) +
             ", \"profile_csv\": " + JsonString(sp.profileCsv) + ", \"real_ions\": " + JsonNumber(p.realIons) +
             ", \"virtual_ions\": " + std::to_string(p.virtualIons) + ",\n        \"rp_nm\": " + JsonNumber(p.rpNm) +
             ", \"drp_nm\": " + JsonNumber(p.drpNm) + ", \"skewness\": " + JsonNumber(p.skewness) +
             ", \"kurtosis\": " + JsonNumber(p.kurtosis) +
             ",\n        \"lateral_straggle_nm\": " + (p.lateral.known ? JsonNumber(p.lateral.straggleNm) : "null") +
             ", \"lateral_kurtosis\": " + (p.lateral.known ? JsonNumber(p.lateral.kurtosis) : "null") +
             ",\n        \"peak_concentration_cm3\": " + JsonNumber(p.peakConcentration) +
             ", \"peak_depth_nm\": " + JsonNumber(p.peakDepthNm) +
             ", \"retained_dose_cm2\": " + JsonNumber(p.retainedDose) +
             ",\n        \"backscattered_fraction\": " + JsonNumber(p.backScatteredFraction) +
             ", \"transmitted_fraction\": " + JsonNumber(p.transmittedFraction) +
             ",\n        \"depth_below_1e16_nm\": " + depth(p.depthBelowNm[0]) +
             ", \"depth_below_1e17_nm\": " + depth(p.depthBelowNm[1]) +
             ",\n        " + uncertainty(0, "1e16").substr(2) + uncertainty(1, "1e17") +
             ",\n        \"bin_width_nm\": " + JsonNumber(p.binWidthNm) +
             ", \"junctions\": [" + JunctionsJson(p.junctions) +
             "]" + ",\n        \"dual_pearson\": " + DualPearsonJson(p.dualPearson) +
             ",\n        \"pearson_iv\": {\"admitted\": " + (p.pearson.admitted ? "true" : "false") +
             ", \"boundary_kurtosis\": " + JsonNumber(p.pearson.boundaryKurtosis) +
             ", \"reason\": " + (p.pearson.admitted ? std::string("null") : JsonString(p.pearson.reason)) + "}}";
    }
    // Closes this simulation's species array and its object.
    out += "]}";
  }
  // Closes the simulations array and the document; with no simulations the array is empty.
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace morvex

#pragma once
// Synthetic page texts with lost ligatures, for the ligature tests.
#include <string>
#include <string_view>
#include <vector>

#include "util/unicode.h"

namespace vantorel::test {

// Ordinary prose without ligature letter groups that a damaged document would lose.
inline constexpr std::string_view kFiller =
    "we enrolled adults who attended the outpatient clinic during the study period and followed them for "
    "two years after the baseline visit. blood pressure was measured at each visit with a calibrated "
    "device, and the mean of three readings was used for every person. the primary outcome was the change "
    "in kidney function from baseline to the end of the study, expressed as the estimated rate of "
    "glomerular clearance per year. secondary outcomes included hospital admission, death from any cause, "
    "the onset of dialysis and the quality of life reported by the patients in a short questionnaire. "
    "data were analysed with mixed models that accounted for repeated measures within each person and for "
    "the centre where the patient was treated. missing values were handled by multiple imputation under "
    "the assumption that they were missing at random, and the results were compared with a complete case "
    "analysis. all analyses were done by intention to treat, and a two sided value below the usual "
    "threshold was taken as evidence of a real change. the protocol was approved by the research ethics "
    "committee of each centre, and every participant gave written consent before enrolment. the trial was "
    "registered before the recruitment started, and the statistical analysis plan was published in "
    "advance. we present the characteristics of the participants at baseline, the number of events in "
    "each group and the estimated hazard ratios with their intervals. the results were robust across the "
    "subgroups that were planned in advance, namely age, sex, diabetes, the presence of heart disease and "
    "the stage of kidney disease at entry. adverse events were rare and were mostly mild; serious events "
    "occurred at similar rates in the two groups. the cost of the treatment was modest when compared with "
    "the savings from the reduced number of hospital admissions. these results support the use of the "
    "treatment in routine care, although longer studies are needed to assess the durability of the gain.\n";

// The body font lost its ligatures: a stray U+25A1 stands for "ff" and a capital C for
// "fi"; the title's font kept them. The stray character also stands alone and after a
// digit, and a C starts a word.
inline std::vector<std::string> damaged_pages() {
  return {
      "Early treatment and its effect on different outcomes\nAbstract\nBackground: we measured the e\u25A1ect of early treatment on patients with chronic "
      "kidney disease and compared the di\u25A1erent groups of the trial. The sta\u25A1 recorded each "
      "visit.\n",
      "Results: the e\u25A1ect was signiCcant in the primary analysis, and the speciCc secondary outcomes "
      "were deCned before the trial started. The di\u25A1erence between the groups was small, but the "
      "e\u25A1ects were consistent and the study sta\u25A1 conCrmed the records.\n" + std::string(kFiller),
      "Cohort members were identiCed from the hospital records; group 3\u25A1 is a code and the sign "
      "\u25A1 marks the legend.\n",
  };
}

inline std::vector<std::u32string> words_of(const std::vector<std::string>& texts) {
  std::vector<std::u32string> out;
  for (const std::string& t : texts)
    for (std::string_view w : util::words(t)) out.push_back(util::to_u32(w));
  return out;
}

}  // namespace vantorel::test

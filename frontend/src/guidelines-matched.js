// The guideline catalogue: the reporting guidelines Matched and Statistics guidelines choose
// from, each with the rules that say which manuscripts it fits and its checklist. Loaded on
// demand as a module of its own, so it imports nothing. The items are our own wording of each
// guideline as its authors published it; none quotes them.

// [item_id, item_name, item_question, item_question_background, item_extraction_instruction, item_optional]
const item = ([id, name, question, background, instruction, optional = false]) => ({
  item_id: id,
  item_name: name,
  item_question: question,
  item_question_background: background,
  item_extraction_instruction: instruction,
  item_optional: optional,
});

const section = (name, rows) => ({ section: name, items: rows.map(item) });

const FRONT = 'title|abstract|study_type|keywords';
const ANYWHERE = 'title|abstract|study_type|keywords|full_text';

// Patterns a manuscript that reports statistics shows somewhere in its text.
const STATISTICS_CUES = [
  '\\bp\\s*[<=>≤≥]\\s*0?\\.\\d', '\\bconfidence intervals?\\b', '\\b9[059]\\s*%\\s*CI\\b',
  '\\bstatistical(?:ly)? (?:analys[ie]s|significan\\w*|tests?)\\b', '\\bt-tests?\\b', '\\bchi-squared?\\b',
  '\\b(?:linear|logistic|cox|mixed)[- ](?:regression|models?)\\b', '\\bstandard deviations?\\b',
];

const STATISTICS_ITEMS = [
  section('Methods', [
    ['S1', 'Tests named', 'Is every statistical test or model used named, with what it was applied to?',
      'A reader can only judge an analysis, or repeat it, when each test is named for each comparison.',
      'Look in the statistical methods for each test or model and the outcome or comparison it served.'],
    ['S2', 'Assumptions checked', 'Does the manuscript say how the assumptions of its tests were checked?',
      'Tests give misleading answers when their assumptions (normality, independence, proportional hazards) fail.',
      'Look for how distributions, residuals or model fit were checked, or which test was used when they failed.', true],
    ['S3', 'Software', 'Are the statistical software and its version given?',
      'Results can differ between packages and versions, and the analysis cannot be repeated without them.',
      'Look for the name and version of the software used for the analysis.'],
  ]),
  section('Results', [
    ['S4', 'Estimates with uncertainty', 'Are the main results given as estimates with a measure of their precision, such as a 95% confidence interval?',
      'A p-value alone says nothing about the size of an effect or how precisely it was measured.',
      'Look at the main results for effect sizes given with confidence intervals or standard errors.'],
    ['S5', 'Exact p-values', 'Are p-values given exactly (p = 0.03) rather than only as thresholds (p < 0.05)?',
      'Exact values let readers weigh the evidence themselves rather than accept a yes-or-no verdict.',
      'Look at how p-values are written in the results and tables.'],
    ['S6', 'Numbers analysed', 'Does each analysis say how many observations it included?',
      'Missing observations change the estimates, and readers need to see where numbers fall away.',
      'Look for the number analysed beside each estimate, or a statement of the numbers excluded and why.'],
  ]),
];

export const GUIDELINES = [
  {
    id: 'aha-statistics',
    Name: 'AHA Statistics',
    LongName: 'AHA Statistical Reporting Guidelines',
    Description: 'The statistical reporting recommendations of the heart association journals for cardiovascular medicine research: how analyses are described, and how estimates, their uncertainty and p-values are reported.',
    ManuscriptType: ['Original research'],
    Keywords: ['statistics', 'cardiovascular', 'cardiology', 'confidence interval', 'p-value'],
    Scope: {
      StudyTypes: ['Any quantitative study'],
      Disciplines: ['Cardiology', 'Cardiovascular medicine'],
      Coverage: 'Statistical methods and results',
      Focus: 'Reporting of statistical analyses in cardiovascular research',
      ContrastWith: 'SAMPL, which is not tied to one field',
    },
    Matching: {
      Version: '1.0.0',
      Enabled: true,
      Role: 'secondary',
      Domains: ['Cardiology', 'Cardiovascular medicine'],
      Aliases: ['AHA statistical guidelines'],
      RequiredAny: [{ Field: ANYWHERE, Patterns: STATISTICS_CUES }],
      StrongPositive: [{ Field: FRONT, Patterns: ['\\b(?:cardiovascular|cardiac|heart failure|myocardial|coronary)\\b'] }],
      Explain: 'Statistical reporting in cardiovascular manuscripts that report quantitative results.',
      Axis: 'discipline_overlay',
    },
    references: {
      primary: {
        description: 'Statistical reporting guidance for authors of the American Heart Association journals.',
        url: 'https://www.ahajournals.org/',
      },
    },
    Checklist: STATISTICS_ITEMS,
  },
  {
    id: 'consort',
    Name: 'CONSORT',
    LongName: 'Consolidated Standards of Reporting Trials',
    Description: 'The reporting guideline for randomised trials: what a report of a trial needs so that readers can judge how it was designed, run and analysed.',
    ManuscriptType: ['Original research'],
    StudyType: ['Randomised controlled trial', 'Randomised crossover trial'],
    Keywords: ['randomised', 'randomized', 'trial', 'allocation', 'blinding'],
    Scope: {
      StudyTypes: ['Randomised trials'],
      Disciplines: ['Clinical medicine', 'Public health'],
      Coverage: 'The whole report of a trial',
      Focus: 'Design, conduct, analysis and interpretation of randomised trials',
      ContrastWith: 'STROBE, for studies without random allocation',
    },
    Matching: {
      Version: '1.0.0',
      Enabled: true,
      Role: 'primary',
      Domains: ['Clinical medicine', 'Public health'],
      Aliases: ['CONSORT 2010', 'CONSORT statement'],
      RequiredAny: [{ Field: ANYWHERE, Patterns: ['\\brandomi[sz]ed\\b', '\\brandomly (?:assigned|allocated)\\b', '\\bRCTs?\\b'] }],
      Negative: [{ Field: FRONT, Patterns: ['\\bsystematic review\\b', '\\bmeta-analys[ie]s\\b', '\\bstudy protocol\\b'] }],
      StrongPositive: [{ Field: FRONT, Patterns: ['\\brandomi[sz]ed (?:controlled |crossover |clinical )?trial\\b', '\\bCONSORT\\b'] }],
      Explain: 'Trials in which participants were allocated to interventions at random.',
      Axis: 'primary_design',
    },
    references: {
      primary: {
        description: 'Schulz KF, Altman DG, Moher D, for the CONSORT Group. CONSORT 2010 Statement: updated guidelines for reporting parallel group randomised trials. BMJ 2010;340:c332.',
        url: 'https://doi.org/10.1136/bmj.c332',
      },
    },
    Checklist: [
      section('Title and abstract', [
        ['1a', 'Trial in the title', 'Does the title say that the study is a randomised trial?',
          'Indexing and readers rely on the title to find trials.', 'Read the title for "randomised" or "randomized" and "trial".'],
        ['1b', 'Structured abstract', 'Does the abstract summarise the design, methods, results and conclusions?',
          'Many readers judge a trial from its abstract alone.', 'Read the abstract for each of these parts.'],
      ]),
      section('Methods', [
        ['3a', 'Trial design', 'Is the design described (parallel, crossover, factorial), with the allocation ratio?',
          'The design decides how the results should be analysed and read.', 'Look in the methods for the design and ratio.'],
        ['4a', 'Eligibility', 'Are the eligibility criteria for participants given?',
          'Readers need to know whom the results apply to.', 'Look for inclusion and exclusion criteria.'],
        ['8a', 'Random sequence', 'Is the method used to generate the random allocation sequence described?',
          'A sequence that is not truly random can bias the comparison.', 'Look for how the sequence was made (computer, table, blocks).'],
        ['11a', 'Blinding', 'Does the report say who was blinded after assignment and how?',
          'Knowing the assignment can change how outcomes are measured or reported.', 'Look for who was blinded (participants, carers, assessors).', true],
      ]),
      section('Results', [
        ['13a', 'Participant flow', 'Are the numbers randomised, treated and analysed given for each group?',
          'Losses after randomisation can undo its protection against bias.', 'Look for a flow diagram or the numbers in the text.'],
        ['17a', 'Outcomes and estimation', 'Is each primary outcome given for each group with the estimated effect and its precision?',
          'The effect and its confidence interval are the trial’s main answer.', 'Look at the main results for effects with confidence intervals.'],
      ]),
      section('Other information', [
        ['23', 'Registration', 'Are the trial’s registration number and registry named?',
          'Registration shows what was planned before the results were known.', 'Look for a registry name and number.'],
        ['25', 'Funding', 'Are the sources of funding and the role of the funders stated?',
          'Funders can influence how a trial is run and reported.', 'Look in the declarations for funding.'],
      ]),
    ],
  },
  {
    id: 'prisma',
    Name: 'PRISMA 2020',
    LongName: 'Preferred Reporting Items for Systematic Reviews and Meta-Analyses',
    Description: 'The reporting guideline for systematic reviews, with or without meta-analysis: how studies were searched for, selected, assessed and combined.',
    ManuscriptType: ['Systematic review', 'Meta-analysis'],
    StudyType: ['Systematic review', 'Meta-analysis'],
    Keywords: ['systematic review', 'meta-analysis', 'search strategy', 'risk of bias'],
    Scope: {
      StudyTypes: ['Systematic reviews', 'Meta-analyses'],
      Disciplines: ['Health research'],
      Coverage: 'The whole report of a review',
      Focus: 'Search, selection, appraisal and synthesis of studies',
      ContrastWith: 'SANRA, for narrative reviews',
    },
    Matching: {
      Version: '1.0.0',
      Enabled: true,
      Role: 'primary',
      Domains: ['Health research', 'Evidence synthesis'],
      Aliases: ['PRISMA statement'],
      RequiredAny: [{ Field: FRONT, Patterns: ['\\bsystematic(?:ally)? review(?:s|ed)?\\b', '\\bmeta-analys[ie]s\\b', '\\bscoping review\\b'] }],
      StrongPositive: [{ Field: ANYWHERE, Patterns: ['\\bPRISMA\\b', '\\b(?:MEDLINE|PubMed|Embase|Scopus|Web of Science)\\b', '\\bincluded studies\\b'] }],
      Explain: 'Reviews that search for and combine studies by a stated method.',
      Axis: 'primary_design',
    },
    references: {
      primary: {
        description: 'Page MJ, McKenzie JE, Bossuyt PM, et al. The PRISMA 2020 statement: an updated guideline for reporting systematic reviews. BMJ 2021;372:n71.',
        url: 'https://doi.org/10.1136/bmj.n71',
      },
    },
    Checklist: [
      section('Title and abstract', [
        ['1', 'Review in the title', 'Does the title say that the report is a systematic review?',
          'Reviews are found and told apart from single studies by their title.', 'Read the title for "systematic review" or "meta-analysis".'],
      ]),
      section('Methods', [
        ['6', 'Sources searched', 'Are all databases and other sources searched named, with the date of the last search?',
          'Readers judge how complete a review is by where and when it looked.', 'Look for the databases, registers and dates.'],
        ['7', 'Search strategy', 'Is the full search strategy given for at least one database?',
          'Without it the search cannot be repeated or updated.', 'Look for search terms, in the text or a supplement.'],
        ['11', 'Risk of bias', 'Is the method used to assess the risk of bias in the included studies described?',
          'A synthesis is only as trustworthy as the studies in it.', 'Look for a named tool or method of appraisal.'],
      ]),
      section('Results', [
        ['16a', 'Study selection', 'Are the numbers of records found, screened and included given, ideally in a flow diagram?',
          'The flow shows where studies were lost and why.', 'Look for a flow diagram or the counts at each step.'],
      ]),
    ],
  },
  {
    id: 'sampl',
    Name: 'SAMPL',
    LongName: 'Statistical Analyses and Methods in the Published Literature',
    Description: 'Basic guidance on reporting statistical methods and results in research articles: the tests used, estimates with their uncertainty, and p-values given exactly.',
    ManuscriptType: ['Original research'],
    Keywords: ['statistics', 'statistical methods', 'confidence interval', 'p-value'],
    Scope: {
      StudyTypes: ['Any quantitative study'],
      Disciplines: ['Biomedical research'],
      Coverage: 'Statistical methods and results',
      Focus: 'Basic statistical reporting',
      ContrastWith: 'Field-specific statistics guides',
    },
    Matching: {
      Version: '1.0.0',
      Enabled: true,
      Role: 'secondary',
      Domains: ['Biomedical research'],
      Aliases: ['SAMPL guidelines'],
      RequiredAny: [{ Field: ANYWHERE, Patterns: STATISTICS_CUES }],
      StrongPositive: [{ Field: ANYWHERE, Patterns: ['\\bSAMPL\\b'] }],
      Explain: 'Any manuscript that reports statistical analyses.',
      Axis: 'reporting_overlay',
    },
    references: {
      primary: {
        description: 'Lang TA, Altman DG. Basic statistical reporting for articles published in biomedical journals: the SAMPL guidelines. In: Science Editors’ Handbook, European Association of Science Editors, 2013.',
        url: 'https://www.equator-network.org/reporting-guidelines/sampl/',
      },
    },
    Checklist: STATISTICS_ITEMS,
  },
  {
    id: 'strobe',
    Name: 'STROBE',
    LongName: 'Strengthening the Reporting of Observational Studies in Epidemiology',
    Description: 'The reporting guideline for observational studies — cohort, case-control and cross-sectional designs.',
    ManuscriptType: ['Original research'],
    StudyType: ['Cohort study', 'Case-control study', 'Cross-sectional study'],
    Keywords: ['observational', 'cohort', 'case-control', 'cross-sectional', 'epidemiology'],
    Scope: {
      StudyTypes: ['Cohort studies', 'Case-control studies', 'Cross-sectional studies'],
      Disciplines: ['Epidemiology', 'Public health'],
      Coverage: 'The whole report of a study',
      Focus: 'Observational designs',
      ContrastWith: 'CONSORT, for randomised trials',
    },
    Matching: {
      Version: '1.0.0',
      Enabled: true,
      Role: 'primary',
      Domains: ['Epidemiology', 'Public health'],
      Aliases: ['STROBE statement'],
      RequiredAny: [{
        Field: ANYWHERE,
        Patterns: ['\\b(?:prospective|retrospective) cohort\\b', '\\bcohort stud(?:y|ies)\\b', '\\bcase-control\\b', '\\bcross-sectional\\b', '\\bobservational stud(?:y|ies)\\b'],
      }],
      Negative: [{ Field: FRONT, Patterns: ['\\brandomi[sz]ed\\b', '\\bsystematic review\\b'] }],
      StrongPositive: [{ Field: FRONT, Patterns: ['\\bSTROBE\\b', '\\bcohort\\b', '\\bcross-sectional\\b', '\\bcase-control\\b'] }],
      Explain: 'Studies that observe exposures and outcomes without assigning them.',
      Axis: 'primary_design',
    },
    references: {
      primary: {
        description: 'von Elm E, Altman DG, Egger M, et al. The Strengthening the Reporting of Observational Studies in Epidemiology (STROBE) statement: guidelines for reporting observational studies. Lancet 2007;370:1453–1457.',
        url: 'https://doi.org/10.1016/S0140-6736(07)61602-X',
      },
    },
    Checklist: [
      section('Title and abstract', [
        ['1a', 'Design in the title', 'Does the title or abstract name the study’s design with a common term?',
          'The design tells readers how far the findings can be read causally.', 'Read the title and abstract for "cohort", "case-control" or "cross-sectional".'],
      ]),
      section('Methods', [
        ['5', 'Setting', 'Are the setting, places and dates of recruitment, exposure and follow-up described?',
          'Where and when a study ran decides whom its findings apply to.', 'Look in the methods for places and periods.'],
        ['9', 'Bias', 'Does the manuscript describe how it addressed possible sources of bias?',
          'Observational comparisons are open to confounding and selection.', 'Look for named biases and what was done about them.'],
        ['12b', 'Confounding', 'Are the methods used to control for confounding described?',
          'Unadjusted associations can reflect differences between groups rather than the exposure.', 'Look for adjusted models or matching.'],
      ]),
      section('Results', [
        ['13a', 'Participants', 'Are the numbers of individuals at each stage of the study given?',
          'Losses along the way can bias the comparison.', 'Look for counts at eligibility, inclusion and follow-up.'],
        ['16a', 'Main results', 'Are unadjusted and adjusted estimates given with their precision?',
          'Readers need to see how much adjustment changed the estimate.', 'Look at the main results for both estimates with intervals.'],
      ]),
    ],
  },
];

export default GUIDELINES;

// The built-in sample manuscript of the mock core, in the shapes of the analysis events. It is
// invented test data: its people, places, journals and identifiers stand for nothing.

export const SAMPLE_TITLE = 'Evening light exposure and sleep onset in adolescents: a randomised crossover trial';

const AFFILIATIONS = [
  'Department of Sleep Medicine, Northbridge University, Northbridge, UK',
  'Institute of Child Health, Calderwood University Hospital, Calderwood, UK',
  'School of Public Health, Eastmoor College, Eastmoor, UK',
];

const AUTHORS = [
  { name: 'Mara Lindqvist', corresp: true, affiliations: [AFFILIATIONS[0], AFFILIATIONS[1]] },
  { name: 'Tomas Okafor', corresp: false, affiliations: [AFFILIATIONS[0]] },
  { name: 'Ines Varga', corresp: false, affiliations: [AFFILIATIONS[1]] },
  { name: 'Peter Haldane', corresp: false, affiliations: [AFFILIATIONS[2]] },
];

const ORCID = '0000-0003-4172-9503';

const ABSTRACT = 'Background: Light in the evening delays the body clock, and adolescents are thought to be '
  + 'especially sensitive to it. Methods: In a randomised crossover trial, 42 pupils aged 13 to 17 spent two '
  + 'evenings under dim light (10 lux) and two under bright light (150 lux) before bed. Sleep onset was '
  + 'measured by wrist actigraphy and salivary melatonin was sampled hourly. Results: Bright light delayed '
  + 'sleep onset by 24 minutes (95% CI 16 to 32) and melatonin onset by 31 minutes (95% CI 22 to 40). '
  + 'Conclusions: Ordinary room lighting in the evening is enough to delay sleep in adolescents; dimming '
  + 'it before bed is a simple measure worth testing in schools and families.';

const BODY = [
  {
    head: 'Introduction',
    enumeration: '1',
    paragraphs: [
      'Adolescents fall asleep later than children and adults, while school starts early [1, 2]. Part of '
        + 'this delay is biological, but light in the evening shifts the body clock further [3].',
      'Earlier studies exposed adults to bright light for several hours [4]. Whether the light of an '
        + 'ordinary living room is enough to delay sleep in adolescents has not been tested in a trial.',
    ],
  },
  { head: 'Methods', enumeration: '2', paragraphs: [] },
  {
    head: 'Participants',
    enumeration: '2.1',
    paragraphs: [
      'We enrolled 42 pupils aged 13 to 17 from two secondary schools (Table 1). Pupils with a diagnosed '
        + 'sleep disorder or regular medication were not eligible.',
    ],
  },
  {
    head: 'Light conditions',
    enumeration: '2.2',
    paragraphs: [
      'Each pupil spent two evenings under dim light (10 lux) and two under bright light (150 lux) in a '
        + 'random order, with a week between the conditions [5]. Lighting was set from 19:00 until bed.',
    ],
  },
  {
    head: 'Statistical analysis',
    enumeration: '2.3',
    paragraphs: [
      'Differences between conditions were estimated with mixed models with a random intercept for each '
        + 'pupil [6]. We report mean differences with 95% confidence intervals.',
    ],
  },
  {
    head: 'Results',
    enumeration: '3',
    paragraphs: [
      'All 42 pupils completed both conditions. Bright light delayed sleep onset by 24 minutes (95% CI 16 '
        + 'to 32; Figure 1) and melatonin onset by 31 minutes (95% CI 22 to 40; Figure 2).',
      'In the pupils with the latest usual bedtimes the delay was 24.2 minutes (95% CI 31.7 to 19.1).',
    ],
  },
  {
    head: 'Discussion',
    enumeration: '4',
    paragraphs: [
      'Ordinary room lighting delayed sleep by more than twenty minutes, in line with laboratory work in '
        + 'adults [4, 7]. Dimming the light before bed is cheap and could be tested in families.',
    ],
  },
];

const REFERENCES = [
  ['Harlow J, Benn T', 'Sleep timing across adolescence', 'J Adolesc Sleep. 2014;3(2):101-109'],
  ['Quint R, Marsh E, Dole A', 'School start times and sleep loss in teenagers', 'Sleep Health Rev. 2017;9:44-52'],
  ['Ferrand L', 'Evening light and the circadian clock', 'Chronobiol Lett. 2012;18(4):233-241'],
  ['Abbot K, Sørlie N', 'Room light suppresses melatonin in young adults', 'J Circadian Stud. 2011;6:12-19'],
  ['Wendt P, Ochoa M', 'Crossover designs for light exposure studies', 'Trials Methods. 2016;11:87-95'],
  ['Ibsen C', 'Mixed models for repeated sleep measures', 'Stat Sleep Res. 2018;2(1):1-14'],
  ['Moreau D, Tanaka H', 'Light intensity thresholds for circadian delay', 'Light Health. 2019;4:55-63'],
  ['Lindqvist M, Okafor T', 'A survey of bedroom lighting in secondary-school pupils', 'Northbridge Health Pap. 2020;1:5-9'],
];

const TABLE_CAPTION = 'Baseline characteristics of the pupils by order of conditions';

function box(l, t, w, h) {
  return { l, t, w, h };
}

function wordCount(text) {
  return text.split(/\s+/).filter(Boolean).length;
}

const bodyText = () => BODY.flatMap((s) => [`${s.enumeration} ${s.head}`, ...s.paragraphs]).join('\n\n');

export function sampleDocText(padded) {
  const text = `${SAMPLE_TITLE}\n\n${ABSTRACT}\n\n${bodyText()}`;
  if (!padded) return text;
  // A long manuscript for the chat's big-document path.
  return Array.from({ length: 60 }, () => text).join('\n\n');
}

export function samplePage(page, total) {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="612" height="792" viewBox="0 0 612 792">`
    + `<rect width="612" height="792" fill="#fff"/><text x="306" y="396" font-family="sans-serif" font-size="28" `
    + `fill="#9aa0a6" text-anchor="middle">Page ${page}</text></svg>`;
  return {
    page,
    total,
    url: `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`,
    width: 612,
    height: 792,
    runs: [{ text: `Page ${page}`, ...box(0.42, 0.48, 0.16, 0.035) }],
  };
}

const SECTION_PLACES = [
  [1, 0.52], [1, 0.7], [1, 0.76], [2, 0.12], [2, 0.3], [2, 0.5], [3, 0.14],
];

const IMRAD = { Introduction: 'introduction', Methods: 'methods', Results: 'results', Discussion: 'discussion' };

export function sampleSections() {
  const sections = BODY.map((s, i) => {
    const [page, t] = SECTION_PLACES[i];
    const section = {
      label: s.head,
      page,
      at: box(0.1, t, 0.3, 0.02),
      confidence: 0.96,
      level: s.enumeration.includes('.') ? 2 : 1,
    };
    if (IMRAD[s.head]) section.imrad = IMRAD[s.head];
    return section;
  });
  sections.push({ label: 'References', page: 3, at: box(0.1, 0.58, 0.3, 0.02), confidence: 0.99, level: 1 });
  return sections;
}

const VERIFIED = { state: 'verified' };

function tiles({ authorsVerified, keywords }) {
  const people = authorsVerified ? VERIFIED : {
    state: 'needs_review',
    reason: 'authors.readers-disagree',
    note: 'The two readings of the title page name different people; the list is shown, not checked.',
  };
  const out = {
    abstract: VERIFIED, affiliations: people, authors: people, body: VERIFIED,
    display: VERIFIED, figures: VERIFIED, references: VERIFIED, tables: VERIFIED,
  };
  if (keywords) out.keywords = VERIFIED;
  return out;
}

const KEYWORDS = ['sleep onset', 'evening light', 'adolescents', 'melatonin', 'crossover trial'];

// pending: before the authors stage (no keywords yet). pages: {read, total}.
export function sampleCounts({ pending, pages, authorsVerified }) {
  const body = bodyText();
  return {
    title: SAMPLE_TITLE,
    abstractWords: wordCount(ABSTRACT),
    bodyWords: wordCount(body),
    references: REFERENCES.length,
    displayItems: 3,
    tables: 1,
    figures: 2,
    authors: AUTHORS.length,
    keywords: pending ? null : KEYWORDS.map((text, i) => ({ text, page: 1, at: box(0.22 + i * 0.13, 0.46, 0.12, 0.015), line: 'Keywords: sleep onset; evening light; adolescents; melatonin; crossover trial' })),
    authorsPending: pending,
    pagesRead: pages.read,
    pagesTotal: pages.total,
    abstractText: ABSTRACT,
    bodyText: body,
    tiles: tiles({ authorsVerified: authorsVerified && !pending, keywords: !pending }),
  };
}

function mention(snippet, page, t) {
  return { snippet, page, ...box(0.1, t, 0.8, 0.015) };
}

function displayUsage(defined, mentions, supplementary = []) {
  return { defined, referenced: defined, definedNotReferenced: [], referencedNotDefined: [], mentions, supplementary };
}

const NUMBER_FINDINGS = [
  {
    headline: '12 of 21 is 57.1%, but the table prints 52.4%',
    check: 'percent',
    summary: 'A percentage in Table 1 does not match its count and group size.',
    calc: '12 / 21 × 100 = 57.1',
    places: [{
      label: 'Table 1',
      snippet: '12 (52.4)',
      table: { page: 2, ...box(0.1, 0.62, 0.8, 0.02), row: 2, col: 1, rowLabel: 'Female, n (%)', colLabel: 'Dim first (n = 21)' },
    }],
  },
  {
    headline: 'The interval 31.7 to 19.1 runs backwards',
    check: 'interval.reversed',
    summary: 'A confidence interval in the results has its lower limit above its upper limit.',
    calc: '31.7 > 19.1',
    places: [{ label: 'Results', snippet: 'the delay was 24.2 minutes (95% CI 31.7 to 19.1)' }],
  },
];

export function sampleCrossCheck({ supplement, numbers, authorsVerified, orcid }) {
  const cited = referenceMentions();
  const references = REFERENCES.map(([authors, title, detail], i) => ({
    number: i + 1,
    printed: `${i + 1}. ${authors}. ${title}. ${detail}.`,
    cited: (cited.get(i + 1) ?? []).length > 0,
    authors,
    title,
    detail,
    bib: { snippet: `${authors}. ${title}.`, page: 3, ...box(0.1, 0.62 + i * 0.04, 0.8, 0.03) },
    mentions: cited.get(i + 1) ?? [],
  }));
  const uncited = references.filter((r) => !r.cited).map((r) => r.number);
  const supplementary = supplement ? [{
    kind: 'table', label: 'Table S1', id: 'S1', page: 3, caption: 'Sleep onset on each evening, by pupil',
    ...box(0.1, 0.4, 0.8, 0.05), mentions: [mention('individual evenings are listed in Table S1', 2, 0.55)],
  }] : [];
  return {
    references: { available: true, references, uncited, citationsWithoutMatch: 0, unmatchedCitations: [] },
    figures: displayUsage([1, 2], {
      1: [mention('sleep onset by 24 minutes (95% CI 16 to 32; Figure 1)', 2, 0.52)],
      2: [mention('melatonin onset by 31 minutes (95% CI 22 to 40; Figure 2)', 2, 0.54)],
    }),
    tables: displayUsage([1], { 1: [mention('from two secondary schools (Table 1)', 1, 0.8)] }, supplementary),
    authors: {
      available: true,
      verified: authorsVerified,
      authors: AUTHORS.map((a, i) => (orcid && i === 0 ? { ...a, orcid: ORCID } : { ...a })),
      affiliations: AFFILIATIONS,
    },
    invariants: [],
    numbers: numbers ? NUMBER_FINDINGS : [],
    numbersChecked: {
      intervals: 3, percentages: 6, statistics: 2, significance: 2, arms: 1, randomized: 1,
      twice: 0, tables: 1, grim: 4, abstractResults: 2, counts: 1,
    },
    affiliationsCheck: { entries: 3, agreed: 3, trimmed: 0, unmatched: 0 },
    abstractCheck: { nativeWords: wordCount(ABSTRACT), modelWords: wordCount(ABSTRACT), found: true, agreed: true },
  };
}

const SAMPLE_DETAIL = /^(.+)\. (\d{4});(\d+)(?:\((\d+)\))?:(\S+)$/;

// The fields the model reader gives for each built-in reference, keyed by its printed text.
export function sampleReferenceFields() {
  return new Map(REFERENCES.map(([authors, title, detail], i) => {
    const [, container, year, volume, issue, pages] = SAMPLE_DETAIL.exec(detail);
    const fields = {
      number: i + 1,
      kind: 'article',
      authors: authors.split(', ').map((name) => {
        const [family, given] = name.split(' ');
        return { family, given };
      }),
      year,
      title,
      container,
      volume,
      pages,
      ...(issue ? { issue } : {}),
    };
    return [`${i + 1}. ${authors}. ${title}. ${detail}.`, fields];
  }));
}

// Reference number → its mentions in the body: the sentence up to the citation.
function referenceMentions() {
  const out = new Map();
  for (const c of citations()) {
    const [, s, p] = c.block.split(':').map(Number);
    const text = BODY[s].paragraphs[p];
    const stop = text.lastIndexOf('. ', c.start);
    const from = stop < 0 ? 0 : stop + 2;
    const [page, t] = SECTION_PLACES[s];
    for (const ref of c.refs) {
      if (!out.has(ref)) out.set(ref, []);
      out.get(ref).push(mention(text.slice(from, c.end), page, t + 0.04));
    }
  }
  return out;
}

function citations() {
  const out = [];
  BODY.forEach((section, s) => section.paragraphs.forEach((text, p) => {
    for (const m of text.matchAll(/\[(\d+(?:, \d+)*)\]/g)) {
      out.push({
        block: `body:${s}:${p}`,
        start: m.index,
        end: m.index + m[0].length,
        text: m[0],
        form: 'bracket',
        refs: m[1].split(', ').map(Number),
      });
    }
  }));
  return out;
}

export function sampleArticle() {
  return {
    abstractParagraphs: [ABSTRACT],
    frontMatter: [{
      head: 'Key points',
      paragraphs: [],
      items: ['Room light in the evening delayed sleep onset by 24 minutes.', 'Melatonin onset moved by a similar amount.'],
      beforeAbstract: false,
    }],
    sections: BODY.map(({ head, enumeration, paragraphs }) => ({ head, enumeration, paragraphs })),
    displayItems: [
      {
        kind: 'table', number: 1, label: 'Table 1', caption: TABLE_CAPTION, page: 2,
        ...box(0.1, 0.56, 0.8, 0.2), aspect: 3.08, placement: 'in-context',
      },
      {
        kind: 'figure', number: 1, label: 'Figure 1', caption: 'Sleep onset under dim and bright light, by pupil',
        page: 2, ...box(0.12, 0.78, 0.76, 0.18), aspect: 3.26, placement: 'in-context',
      },
      {
        kind: 'figure', number: 2, label: 'Figure 2', caption: 'Salivary melatonin through the evening',
        page: 3, ...box(0.12, 0.24, 0.76, 0.28), aspect: 2.1, placement: 'in-context',
      },
    ],
    typesetting: {
      furnitureLines: 9, boilerplatePages: 0, columnedPages: 0, linesJoined: 64, paragraphs: 10,
      hyphensHealed: 3, captionLines: 4, cellLines: 6, itemsInContext: 3, itemsFromPlates: 0,
      legendCaptions: 0, itemsFromAttachments: 0,
    },
    citations: citations(),
  };
}

export function sampleTableSeat({ absent, continued }) {
  const seat = { number: 1, ...box(0.1, 0.58, 0.8, 0.22), aspect: 2.8, absent, continued: [] };
  if (continued) seat.continued = [{ page: 3, ...box(0.1, 0.06, 0.8, 0.08), aspect: 7.7 }];
  return seat;
}

const cell = (text, indent = 0) => ({ segs: [{ text, sup: false }], span: 1, indent });

export function sampleTypesetTable() {
  return {
    columns: 3,
    headerRows: 1,
    rows: [
      [cell('Characteristic'), cell('Dim first (n = 21)'), cell('Bright first (n = 21)')],
      [cell('Age, years'), cell('15.2 (1.3)'), cell('15.0 (1.2)')],
      [cell('Female, n (%)'), cell('12 (52.4)'), cell('11 (52.4)')],
      [cell('Usual bedtime on school days'), cell('22:41 (0:38)'), cell('22:47 (0:35)')],
      [cell('Screen use after 21:00, min', 1), cell('74 (31)'), cell('69 (35)')],
    ],
    notes: [[{ text: 'Values are mean (SD) unless stated otherwise.', sup: false }]],
  };
}

export function sampleProvenance() {
  return {
    engine: { revision: '0f2a6c91d4b7', model: 'gemma4:12b', schema: 1, structure: 'native', parser: 148 },
    ledger: [
      `counts: refs ${REFERENCES.length} · abstract ${wordCount(ABSTRACT)}w · body ${wordCount(bodyText())}w · figs [1, 2] · tabs [1]`,
      'never-cited [8] A survey of bedroom lighting in secondary-school pupils',
    ],
  };
}

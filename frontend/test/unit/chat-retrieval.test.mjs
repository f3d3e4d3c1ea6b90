import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  analysisAnswer, buildPassages, buildQuery, rank, retrieve, routeOf, search, terms,
} from '../../src/chat-retrieval.js';
import {
  SAMPLE_TITLE, sampleArticle, sampleCounts, sampleCrossCheck, sampleDocText, sampleSections, sampleTypesetTable,
} from '../../src/mock-sample.js';

const cell = (text, { span = 1, indent = 0 } = {}) => ({ segs: [{ text, sup: false }], span, indent });

const LONG_METHODS = Array.from({ length: 22 }, (_, i) => `Light level ${i + 1} was logged by a meter placed at eye height.`).join(' ');
const LIMITATION = 'Another limitation concerns the short follow-up period of the trial.';
const TABLE_2_CAPTION = 'Sample size calculation for the primary outcome';

// Introduction, Methods with a numbered subsection, Results, a Discussion ending in its
// limitations, a typeset Table 1 with a group row and an untypeset Table 2 whose caption recurs
// in the document text.
function trialRecord() {
  return {
    title: 'Room light and sleep',
    sections: [
      { label: '1. Introduction', level: 1, imrad: 'introduction' },
      { label: 'II. Methods', level: 1, imrad: 'methods' },
      { label: '2.1: Participants', level: 2 },
      { label: 'C) Results', level: 1, imrad: 'results' },
      { label: 'Discussion', level: 1, imrad: 'discussion' },
      { label: 'References', level: 1 },
    ],
    counts: { title: 'Room light and sleep', abstractText: 'We dimmed   room light\nbefore bed.', references: 1 },
    article: {
      sections: [
        {
          head: 'Introduction',
          paragraphs: [
            'Evening light delays the body clock in adolescents, and school starts early in the morning.',
            'This study examined whether ordinary room light delays sleep onset in adolescents.',
          ],
        },
        { head: 'Methods', paragraphs: ['We ran a trial. Pupils were randomised to dim or bright light in a crossover design.', LONG_METHODS] },
        { head: 'Participants', paragraphs: ['We enrolled 60 pupils; the sample size gave 80% power to detect a delay (Table 2).'] },
        {
          head: 'Results',
          paragraphs: [
            'Bright light delayed sleep onset by 24 minutes (Table 1).',
            'Sample size per school was small, and the sample size per class was smaller still.',
            'It is as it was.',
          ],
        },
        {
          head: 'Discussion',
          paragraphs: [
            LIMITATION,
            'Room light is cheap to change, and families could dim it before bed.',
            'School start times also matter for sleep in adolescents.',
            LIMITATION,
          ],
        },
        { head: 'References', paragraphs: ['1. Harlow J. Sleep timing across adolescence.'] },
      ],
      displayItems: [
        {
          kind: 'table',
          label: 'Table 1',
          caption: 'Baseline  characteristics',
          typeset: {
            headerRows: 2,
            rows: [
              [cell(''), cell('Condition', { span: 2 })],
              [cell('Characteristic'), cell('Dim'), cell('Bright')],
              [cell('Age, years'), cell('15.2'), cell('15.0')],
              [cell('Sex'), cell(''), cell('')],
              [cell('Female', { indent: 1 }), cell('12'), cell('')],
            ],
            notes: [[{ text: 'Values are mean (SD).' }]],
          },
        },
        { kind: 'table', label: 'Table 2', caption: TABLE_2_CAPTION },
        { kind: 'figure', label: 'Figure 1', caption: 'Sleep onset by condition' },
        { kind: 'figure', label: '', caption: 'An unlabelled plate' },
      ],
    },
  };
}

const TRIAL_DOC = [
  'Room light and sleep',
  'We enrolled 60 pupils; the sample size gave 80% power to detect a delay (Table 2).',
  `Table 2. ${TABLE_2_CAPTION}\nDelay   15 min\nStandard deviation 30 min`,
  'Funding: this work was supported by the Northbridge Council.',
].join('\n\n');

const labels = (passages) => passages.map((p) => `${p.section} ¶${p.n}`);
const byText = (passages, text) => passages.find((p) => p.text === text);

function sampleRecord({ authorsVerified = true } = {}) {
  const article = sampleArticle();
  article.displayItems[0].typeset = sampleTypesetTable();
  return {
    title: SAMPLE_TITLE,
    sections: sampleSections(),
    counts: sampleCounts({ pending: false, pages: { read: 3, total: 3 }, authorsVerified }),
    crosscheck: sampleCrossCheck({ authorsVerified }),
    article,
  };
}

test('randomised stems to randomized', () => {
  assert.deepEqual(terms('randomised'), terms('randomized'));
  assert.deepEqual(terms('Randomised randomisation'), ['randomiz', 'randomiz']);
});

test('terms keep numbers whole, fold accents, drop stop words and short words, and stem in four steps', () => {
  const cases = [
    ['3.5 and 1,000 mg', ['3.5', '1,000', 'mg']],
    ['Café NAÏVE', ['cafe', 'naive']],
    ['What did the authors say about x?', []],
    ['studies classes focus', ['study', 'class', 'focus']],
    ['agreement statements', ['agre', 'stat']],
    ['limitations running quickly', ['limit', 'runn', 'quick']],
    ['gases goes', ['gase', 'goes']],
  ];
  for (const [text, expected] of cases) assert.deepEqual(terms(text), expected, text);
});

test('a query weighs own terms, topic stems, the selection and the earlier question, keeping the highest', () => {
  const query = buildQuery('What are the limitations?', { selected: 'the weakness of dim light', earlier: 'limitations of light' });
  assert.deepEqual([...query.own], ['limit']);
  assert.equal(query.weights.get('limit'), 1, 'the earlier question does not lower an own term');
  assert.equal(query.weights.get('caveat'), 0.4);
  assert.equal(query.weights.get('weakness'), 0.6, 'the selection raises a topic stem');
  assert.equal(query.weights.get('dim'), 0.6);
  assert.deepEqual([query.closing, query.declaration, query.aim, [...query.intents]], [true, false, false, ['discussion']]);

  const funding = buildQuery('Who funded this and what was the aim?');
  assert.deepEqual([funding.declaration, funding.aim, [...funding.intents]], [true, true, ['introduction']]);
});

test('passages follow the sections: heading keys, sub-section labels, IMRaD carried over, long paragraphs cut', () => {
  const passages = buildPassages(trialRecord(), TRIAL_DOC);
  const paragraphs = passages.filter((p) => p.kind === 'paragraph');
  assert.deepEqual(passages.map((p) => p.id), passages.map((_, i) => i), 'ids are positions in the kept list');
  assert.deepEqual(labels(paragraphs), [
    'Introduction ¶1', 'Introduction ¶2', 'Methods ¶1', 'Methods ¶2', 'Methods ¶3', 'Methods › Participants ¶1',
    'Results ¶1', 'Results ¶2', 'Discussion ¶1', 'Discussion ¶2', 'Discussion ¶3', 'Discussion ¶4',
  ], 'References is skipped and a paragraph without terms is not kept');
  assert.deepEqual([...new Set(paragraphs.map((p) => p.imrad))], ['introduction', 'methods', 'results', 'discussion']);
  assert.equal(paragraphs[5].imrad, 'methods', 'a section without its own IMRaD keeps the previous one');

  const [first, second] = [paragraphs[3].text, paragraphs[4].text];
  assert.ok(first.length <= 1200 && first.endsWith('.'), 'cut at the last sentence end inside the piece');
  assert.equal(`${first} ${second}`, LONG_METHODS);
  const unbroken = buildPassages({ article: { sections: [{ head: 'Body', paragraphs: ['x'.repeat(1300)] }] } }, '');
  assert.deepEqual(unbroken.map((p) => p.text.length), [1200, 100], 'without a sentence end the cut falls at the length');
});

test('display passages hold the caption and the typeset table text', () => {
  const displays = buildPassages(trialRecord(), TRIAL_DOC).filter((p) => p.kind === 'display');
  assert.deepEqual(displays.map((p) => [p.section, p.imrad, p.n, p.typeset]), [
    ['Table 1', 'results', 0, true], ['Table 2', 'results', 0, false], ['Figure 1', 'results', 0, false],
  ], 'an item without a label makes no passage');
  assert.equal(displays[0].text, [
    'Table 1. Baseline characteristics',
    'Age, years — Condition Dim: 15.2; Condition Bright: 15.0',
    'Sex:',
    'Sex › Female — Condition Dim: 12',
    'Values are mean (SD).',
  ].join('\n'));
  assert.equal(displays[1].text, `Table 2. ${TABLE_2_CAPTION}`);

  const rows = Array.from({ length: 60 }, (_, i) => [cell(`Row ${i}`), cell('x'.repeat(30))]);
  const [big] = buildPassages({ article: { displayItems: [{ label: 'Table 3', caption: 'Wide', typeset: { headerRows: 0, rows } }] } }, '');
  const table = big.text.split('\n').slice(1).join('\n');
  assert.ok(table.length <= 2000 && table.length > 1900, `typeset text stops at its cap (${table.length})`);
  assert.match(table, /\nRow \d+ — x{30}$/, 'the first line that does not fit ends it; no line is cut');
});

test('without article sections the document text makes the passages, every one "other"', () => {
  const doc = `Short heading\n\n${'Sleep was measured with wrist actigraphy in every pupil. '.repeat(3)}\n \n${'x'.repeat(50)}\n\n${'Melatonin was sampled hourly in saliva. '.repeat(3)}`;
  const passages = buildPassages({ article: { sections: [{ head: 'Empty', paragraphs: [] }] } }, doc);
  assert.deepEqual(passages.map((p) => [p.section, p.imrad, p.n]), [['Text', 'other', 1], ['Text', 'other', 2]],
    'pieces under 80 characters are dropped');
  const query = buildQuery('How was the sample measured?');
  assert.ok(query.intents.has('methods'));
  const scores = rank(passages, query).map((r) => r.score);
  const plain = rank(passages, { ...query, intents: new Set() }).map((r) => r.score);
  assert.deepEqual(scores, plain, 'the intent boost never applies');
});

test('limitations boost the last Discussion paragraph', () => {
  const passages = buildPassages(trialRecord(), TRIAL_DOC);
  const ranked = rank(passages, buildQuery('What are the limitations?'));
  const discussion = passages.filter((p) => p.imrad === 'discussion');
  assert.equal(ranked[0].passage, discussion.at(-1));
  const score = (p) => ranked.find((r) => r.passage === p).score;
  assert.ok(Math.abs(score(discussion.at(-1)) / score(discussion[0]) - 1.6) < 1e-9, 'the same text, × 1.6 when last');
});

test('with little matched, a limitations question fills from the end of the Discussion', () => {
  const filler = 'Light exposure varied between households. '.repeat(26).trim();
  const record = {
    sections: [{ label: 'Discussion', level: 1, imrad: 'discussion' }],
    article: { sections: [{ head: 'Discussion', paragraphs: Array.from({ length: 6 }, (_, i) => `${i + 1}. ${filler}`) }] },
  };
  const pack = retrieve('What are the limitations?', { record, docText: '' });
  assert.deepEqual(pack.read.map((r) => r.label), ['Discussion ¶2', 'Discussion ¶3', 'Discussion ¶4', 'Discussion ¶5', 'Discussion ¶6']);
  assert.equal(pack.total, 6);
});

test('an aim question keeps introduction passages at their raw score with the aim boost', () => {
  const passages = buildPassages(trialRecord(), TRIAL_DOC);
  const ranked = rank(passages, buildQuery('What was the aim?'));
  const statement = byText(passages, 'This study examined whether ordinary room light delays sleep onset in adolescents.');
  assert.equal(ranked[0].passage, statement);
  assert.equal(ranked[0].score, 6, 'the last introduction paragraph gains the full boost and no IMRaD factor');
  assert.equal(ranked.find((r) => r.passage.id === 0), undefined, 'a paragraph without an aim statement or a term is left out');
});

test('headings and nearby own terms raise a passage', () => {
  const passages = buildPassages(trialRecord(), TRIAL_DOC);
  const ranked = rank(passages, buildQuery('participants sample'));
  assert.equal(ranked[0].passage.section, 'Methods › Participants', 'own term in the heading');
  const near = rank(passages, buildQuery('school size'));
  const close = near.find((r) => r.passage.text.startsWith('Sample size per school'));
  const apart = rank(passages, { ...buildQuery('school size'), own: new Set(['school']) })
    .find((r) => r.passage === close.passage);
  assert.ok(close.score > apart.score * 1.49, 'two different own terms within 10 tokens');
});

test('a question naming Table 2 adds its display passage with the continuation text', () => {
  // The continuation is what follows the caption's first 40 characters in the document text.
  const pack = retrieve('What does Table 2 show?', { record: trialRecord(), docText: TRIAL_DOC });
  const [id] = Object.entries(pack.cited).find(([, block]) => block.label === 'Table 2');
  assert.equal(pack.cited[id].text, `Table 2. ${TABLE_2_CAPTION}\noutcome Delay 15 min Standard deviation 30 min Funding: this work was supported by the Northbridge Council.`);
  const typeset = retrieve('What does table 1 show?', { record: trialRecord(), docText: TRIAL_DOC });
  const table1 = Object.values(typeset.cited).find((block) => block.label === 'Table 1');
  assert.ok(table1.text.endsWith('Values are mean (SD).'), 'a typeset table stands as its typeset text');
});

test('a paragraph that mentions a table brings it in, and declarations come last outside the budget', () => {
  const pack = retrieve('Who funded the work on sleep onset?', { record: trialRecord(), docText: TRIAL_DOC });
  const labelsRead = pack.read.map((r) => r.label);
  assert.ok(labelsRead.includes('Results ¶1') && labelsRead.includes('Table 1'), 'Table 1 shares no term with the question');
  assert.equal(labelsRead.at(-1), 'Declarations');
  assert.deepEqual(pack.read.at(-1), { label: 'Declarations', quote: '' });
  assert.match(pack.context, /<<P\d+ · Declarations>>\n[^\n]*Northbridge Council\.$/);
});

test('a selected passage brings its paragraph and neighbours, and stands in the context', () => {
  const anchor = 'Room light is cheap to change,\n and families could dim it';
  const pack = retrieve('Is this realistic?', { record: trialRecord(), docText: TRIAL_DOC, anchor });
  for (const label of ['Discussion ¶1', 'Discussion ¶2', 'Discussion ¶3']) assert.ok(pack.read.some((r) => r.label === label), label);
  assert.ok(pack.context.includes('<<The passage the editor selected; the question is about it>>\nRoom light is cheap to change, and families could dim it'));
});

test('on the mock sample a limitations question gives numbered blocks, the abstract, the read list and the total', () => {
  const record = sampleRecord();
  const docText = sampleDocText(false);
  const pack = retrieve('What are the limitations?', { record, docText });
  const passages = buildPassages(record, docText);
  assert.equal(pack.total, passages.length);
  assert.equal(pack.route, 'specific');
  assert.equal(pack.cited.A.label, 'Abstract');
  assert.equal(pack.abstract, pack.cited.A.text);
  assert.ok(pack.context.startsWith(`<<Title>>\n${SAMPLE_TITLE}\n\n<<A · Abstract — the authors' own summary, for orientation>>\n`));

  const blocks = Object.keys(pack.cited).filter((id) => id !== 'A');
  assert.deepEqual(blocks, blocks.map((_, k) => `P${k + 1}`));
  const chosen = blocks.map((id) => passages.find((p) => p.text === pack.cited[id].text));
  assert.deepEqual(chosen.map((p) => p.id), [...chosen.map((p) => p.id)].sort((a, b) => a - b), 'in passage order');
  assert.ok(chosen.some((p) => p.imrad === 'discussion'), 'the Discussion fills in when nothing matched');
  chosen.forEach((p, k) => assert.ok(pack.context.includes(`<<P${k + 1} · ${p.section}>>\n${p.text}`)));
  assert.deepEqual(pack.read, chosen.map((p) => ({ label: p.kind === 'paragraph' ? `${p.section} ¶${p.n}` : p.section, quote: p.text.slice(0, 90) })));
  assert.equal(pack.passagesText, chosen.map((p) => p.text).join('\n'));
  assert.ok(pack.context.includes('<<Outline: the opening sentence of each paragraph, by section>>\nIntroduction: '),
    'so little chosen brings the outline');

  const about = retrieve('Is the abstract accurate?', { record, docText });
  assert.deepEqual([about.aboutAbstract, about.abstract], [true, '']);
});

test('a broad question leads with the outline, cut to its cap, and the passages get the rest of the budget', () => {
  const paragraph = (i) => `Paragraph ${i} holds no sentence end and runs on about light and sleep and pupils ${'and more words '.repeat(14)}`;
  const record = {
    article: { sections: Array.from({ length: 30 }, (_, s) => ({ head: `Part ${s}`, paragraphs: [paragraph(1), paragraph(2)] })) },
  };
  const pack = retrieve('Summarise the light findings', { record, docText: '' });
  assert.equal(pack.route, 'broad');
  const outline = pack.context.split('<<Outline: the opening sentence of each paragraph, by section>>\n')[1].split('\n\n<<P')[0];
  assert.equal(outline.length, 3000);
  assert.ok(outline.startsWith(`Part 0: ${paragraph(1).slice(0, 220)}\nPart 1: `), 'one lead a section, its first 220 characters');
  assert.ok(pack.passagesText.length <= 3000);

  const leads = retrieve('Give an overview', { record: trialRecord(), docText: TRIAL_DOC }).context;
  assert.match(leads, /\nMethods: We ran a trial\. Pupils were randomised to dim or bright light in a crossover design\. … Light level 1 was logged by a meter placed at eye height\. … Light level \d+ was logged/,
    'a lead ends at the first sentence end 40 characters in or later');
});

test('routes', () => {
  const cases = [
    ['where else is "sample size" discussed?', 'locate'],
    ["Didn't I read this before?", 'locate'],
    ['Which sections cover blinding?', 'locate'],
    ['  find the power calculation', 'locate'],
    ['Where was the trial run?', 'specific'],
    ['Summarize the paper', 'broad'],
    ['What are the main weaknesses?', 'broad'],
    ['What is this study about?', 'broad'],
    ['What was the dose?', 'specific'],
  ];
  for (const [question, route] of cases) assert.equal(routeOf(question), route, question);
});

test('where-else question routes to locate and the quoted phrase alone finds its hits in reading order', () => {
  const question = 'Where else is "sample size" discussed in the adolescents section?';
  assert.equal(routeOf(question), 'locate');
  const passages = buildPassages(trialRecord(), TRIAL_DOC);
  const result = search(passages, question, '');
  assert.equal(result.needTopic, false);
  assert.deepEqual(result.hits.map((h) => h.section), ['Methods › Participants', 'Results', 'Table 2']);
  const ranked = rank(passages, buildQuery('sample size')).map((r) => r.passage.section);
  assert.notDeepEqual(ranked.filter((s) => ['Methods › Participants', 'Results', 'Table 2'].includes(s)),
    ['Methods › Participants', 'Results', 'Table 2'], 'the ranking order is not the reading order');
  assert.equal(result.hits[1].quote, 'Sample size per school was small, and the sample size per class was smaller still.');
});

test('where else is this discussed, with a selection: its terms search and its own paragraph is no hit', () => {
  const passages = buildPassages(trialRecord(), TRIAL_DOC);
  const result = search(passages, 'Where else is this discussed?', LIMITATION);
  assert.deepEqual(result, { hits: [{ section: 'Discussion', quote: LIMITATION }], needTopic: false });
  assert.equal(result.hits.length, 1, 'the first of the two identical paragraphs is the selection');
  assert.deepEqual(search(passages, 'Where did I see this before?', ''), { hits: [], needTopic: true });
});

test('a search hit needs enough own terms, and its quote is cut around the first one', () => {
  const text = `${'alpha '.repeat(20)}melatonin rose ${'beta '.repeat(40)}`.trim();
  const passages = buildPassages({ article: { sections: [{ head: 'Results', paragraphs: [text, 'Melatonin alone.'] }] } }, '');
  const [hit, ...rest] = search(passages, 'find melatonin rose', '').hits;
  assert.equal(rest.length, 0, 'two own terms: a hit holds both');
  assert.equal(hit.quote, `${'alpha '.repeat(10)}melatonin rose ${'beta '.repeat(16)}beta`);
  assert.equal(search(passages, 'find melatonin', '').hits.length, 2);
});

test('answers from the analysis on the mock sample', () => {
  const names = 'Mara Lindqvist, Tomas Okafor, Ines Varga, Peter Haldane';
  const cases = [
    ['Who are the authors?', `The manuscript lists 4 authors: ${names}. Corresponding: Mara Lindqvist.`],
    ['  Where do the AUTHORS work? ', 'The manuscript lists 3 affiliations: Department of Sleep Medicine, Northbridge University, Northbridge, UK; Institute of Child Health, Calderwood University Hospital, Calderwood, UK; School of Public Health, Eastmoor College, Eastmoor, UK.'],
    ["What's the title?", `The title is “${SAMPLE_TITLE}”.`],
    ['How many references are there?', 'The reference list has 8 entries.'],
    ['How many figures?', 'The manuscript has 2 figures.'],
    ['How many tables?', 'The manuscript has 1 table.'],
    ['How many pages?', 'The PDF has 3 pages.'],
    ['How many authors?', 'The manuscript lists 4 authors.'],
    ['So who are the authors?', null],
    ['What did the authors find?', null],
  ];
  const record = sampleRecord();
  for (const [question, answer] of cases) assert.equal(analysisAnswer(question, record), answer, question);
  assert.equal(analysisAnswer('Who wrote this?', sampleRecord({ authorsVerified: false })),
    `The manuscript lists 4 authors: ${names}. Corresponding: Mara Lindqvist. These names were read automatically; a second reading did not confirm every one.`);
  assert.equal(analysisAnswer('Who wrote this?', { crosscheck: { authors: { authors: [] } } }), null, 'no names, no answer');
});

test('how many words is answered from the counts with digit grouping', () => {
  assert.equal(analysisAnswer('How many words?', { counts: { bodyWords: 3412, abstractWords: 250 } }),
    'The main text has 3,412 words and the abstract 250.');
  assert.equal(analysisAnswer('how many words', { counts: { bodyWords: 1200 } }), 'The main text has 1,200 words and the abstract 0.');
  assert.equal(analysisAnswer('How many words?', { counts: { bodyWords: null } }), null);
});

test('a question of 91 characters is never answered from the analysis', () => {
  const record = { counts: { bodyWords: 3412, abstractWords: 250 } };
  const answer = 'The main text has 3,412 words and the abstract 250.';
  const long = `How many words ${'x'.repeat(76)}`;
  assert.equal(long.length, 91);
  assert.equal(analysisAnswer(long, record), null);
  assert.equal(analysisAnswer(long.slice(0, 90), record), answer);
  assert.equal(analysisAnswer(`How   many words  ${'x'.repeat(74)}`, record), answer, 'measured with white space collapsed');
});

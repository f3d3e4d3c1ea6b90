import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  blockList, checkSection, declarationsExcerpt, endProgress, manuscriptBlocks, resolveEvidence, startProgress, stepProgress,
  timeLeft,
} from '../../src/checklist-engine.js';
import { essentialGuidelines } from '../../src/essential-guidelines.js';

const words = (n, word = 'padding') => Array.from({ length: n }, (_, i) => `${word}${i}`).join(' ');

// A scripted model: each call answers with the next reply (a function of the prompt, or an
// Error to throw) and the prompts are kept.
function scripted(...replies) {
  const prompts = [];
  return {
    prompts,
    chatComplete: async (messages) => {
      prompts.push(messages);
      const next = replies.length > 1 ? replies.shift() : replies[0];
      if (next instanceof Error) throw next;
      return typeof next === 'function' ? next(messages) : next;
    },
  };
}

const askedIds = (messages) => JSON.parse(messages[1].content.split('return one entry per item_id):\n')[1]).map((c) => c.item_id);

test('the declarations excerpt merges near windows, joins far ones and stops at its cap', () => {
  assert.equal(declarationsExcerpt('Nothing to declare here.'), '');
  const text = `${'x'.repeat(300)} Funding: the council.   This work was Supported  by a grant. ${'y'.repeat(800)} Conflict of interest: none.`;
  const excerpt = declarationsExcerpt(text);
  const pieces = excerpt.split('\n…\n');
  assert.equal(pieces.length, 2, 'the two first mentions share one window; the last is far off');
  assert.match(pieces[0], /^x+ Funding: the council\. This work was Supported by a grant\. y+$/);
  assert.ok(pieces[1].endsWith('Conflict of interest: none.'));
  const second = text.indexOf('Supported');
  assert.equal(pieces[0], text.slice(151, second + 'Supported  by'.length + 500).replace(/\s+/g, ' ').trim(),
    'the windows run 150 before and 500 after, merged and collapsed');
  const capped = declarationsExcerpt(text, { cap: 400 });
  assert.equal(capped.length, 400, 'the window that reaches the cap is cut to the room left');
  assert.ok(!capped.includes('\n…\n'));
  const mentions = [
    ['Acknowledgements', true], ['ETHICAL approval', true], ['Data  availability', true], ['funded\nby', true],
    ['grant no. 5', true], ['grant notes', false], ['supported under', true], ['conflicts of interest', true],
    ['Competing interest', true], ['registration number', true], ['ClinicalTrials.gov', true], ['author contribution', true],
  ];
  for (const [text, found] of mentions) assert.equal(declarationsExcerpt(text) !== '', found, text);
});

const context = (fields = {}) => ({
  docText: 'Our title\n\nFunding: this work was funded by the Science Council under grant no. 42.',
  counts: { title: 'Evening light and the timing of melatonin release in young adults', abstractText: 'We studied evening light.', bodyText: '' },
  article: {
    sections: [
      { head: 'Abstract', paragraphs: ['We studied evening light, again.'] },
      { head: 'Evening light and the timing of melatonin release', paragraphs: ['A title repeated as a heading.'] },
      { head: 'Methods', paragraphs: ['We enrolled forty-two adults from the campus.', '  Each wore an actigraph for a week.  '] },
      { head: 'Notes', paragraphs: ['* Corresponding author: someone@example.org', '© 2024 The Authors.', 'Please cite this article as …', ''] },
      { head: 'Results', paragraphs: ['Melatonin onset moved by 42 minutes.'] },
    ],
  },
  llm: scripted({ items: [] }),
  ...fields,
});

test('manuscript blocks: title line, abstract, body paragraphs by heading, and the declarations last', () => {
  const { text, blocks } = manuscriptBlocks(context());
  const parts = text.split('\n\n');
  assert.deepEqual(parts, [
    'TITLE: Evening light and the timing of melatonin release in young adults',
    '<<A · Abstract>>\nWe studied evening light.',
    '<<P1 · Methods>>\nWe enrolled forty-two adults from the campus.',
    '<<P2>>\nEach wore an actigraph for a week.',
    '<<P3 · Results>>\nMelatonin onset moved by 42 minutes.',
    '<<D · Declarations & end matter (from the full document text)>>\nOur title Funding: this work was funded by the Science Council under grant no. 42.',
  ]);
  assert.deepEqual(Object.keys(blocks), ['A', 'P1', 'P2', 'P3', 'D']);
  assert.deepEqual(blocks.P2, { label: 'Methods', text: 'Each wore an actigraph for a week.' });
  assert.equal(blocks.D.label, 'Declarations & end matter');

  // Without sections the body text is split at blank lines, unlabelled; an empty title still has its line.
  const plain = manuscriptBlocks({ docText: 'One part.\n\n\nTwo part.', counts: { title: '', abstractText: '' } });
  assert.equal(plain.text, 'TITLE: \n\n<<P1>>\nOne part.\n\n<<P2>>\nTwo part.');
});

test('a paragraph that repeats the abstract is left out of the body', () => {
  const abstract = words(40, 'finding');
  const ctx = context({
    counts: { title: 'T', abstractText: abstract },
    article: { sections: [{ head: 'Introduction', paragraphs: [`${words(36, 'finding')} extra words`, 'Short and new.'] }] },
  });
  assert.deepEqual(Object.keys(manuscriptBlocks(ctx).blocks), ['A', 'P1', 'D']);
  assert.equal(manuscriptBlocks(ctx).blocks.P1.text, 'Short and new.');
});

test('a paper longer than the budget keeps its opening, a gap line and about 4,000 characters of its close', () => {
  const paragraph = (i) => `Paragraph ${i} ${'text '.repeat(190)}`.trim();
  const sections = [{ head: 'Body', paragraphs: Array.from({ length: 60 }, (_, i) => paragraph(i + 1)) }];
  const ctx = context({ article: { sections } });
  const { text, blocks } = manuscriptBlocks(ctx, { maxChars: 20000 });
  const parts = text.split('\n\n');
  const gap = parts.indexOf('…');
  assert.ok(gap > 2, 'the gap stands between head and tail');
  const ids = Object.keys(blocks).filter((id) => id.startsWith('P'));
  const headCost = ids.filter((id) => Number(id.slice(1)) < 30).reduce((n, id) => n + blocks[id].text.length + 24, 0);
  const tailCost = ids.filter((id) => Number(id.slice(1)) > 30).reduce((n, id) => n + blocks[id].text.length + 24, 0);
  assert.ok(tailCost <= 4000 && tailCost > 3000, `tail costs ${tailCost}`);
  assert.ok(headCost <= 20000 - 4000, `head costs ${headCost}`);
  assert.equal(ids.at(-1), 'P60', 'the tail keeps the paragraphs\' own numbers');
  assert.match(parts.at(-1), /^<<D · /, 'the declarations always follow');
});

test('evidence resolves to the block that holds its words, whatever block it names', () => {
  const blocks = blockList({
    blocks: {
      A: { label: 'Abstract', text: 'We studied “evening light” in adults.' },
      P3: { label: 'Methods', text: 'Participants wore monitors.' },
      P5: { label: 'Results', text: 'Onset moved by 42 minutes – the ﬁrst such shift.' },
    },
  });
  const cases = [
    [{ passage: 'P3', anchor: 'moved by 42 minutes' }, { evidence: 'moved by 42 minutes', where: 'Results' }],
    [{ passage: ' p5 ', anchor: '<<P5>> 42 minutes - the first' }, { evidence: '42 minutes - the first', where: 'Results' }],
    [{ passage: 'A', anchor: 'We studied "evening light"' }, { evidence: 'We studied "evening light"', where: 'Abstract' }],
    [{ passage: 'P3', anchor: 'wore monitors' }, { evidence: '', where: '' }],
    [{ passage: 'P3', anchor: 'words found nowhere at all' }, { evidence: '', where: '' }],
    ['Abstract: we studied evening light', { evidence: 'we studied evening light', where: '' }],
    [null, { evidence: '', where: '' }],
    [{ passage: 'P5', anchor: 7 }, { evidence: '', where: '' }],
  ];
  for (const [evidence, expected] of cases) assert.deepEqual(resolveEvidence(evidence, blocks), expected, JSON.stringify(evidence));
});

const SECTION = {
  section: 'Methods',
  items: [
    { item_id: 'M1', item_name: 'Design', item_question: 'Is the design described?', item_question_background: 'Why.', item_extraction_instruction: 'Look.', item_optional: false },
    { item_id: 'M2', item_question: 'Are participants described?', item_extraction_instruction: 'Look again.', item_optional: true, explanation: 'People.', evidence_mode: 'absence_based_success' },
    { item_id: 'M3', item_question: 'Ethics?', item_extraction_instruction: 'Find it.' },
    { item_id: 'M4', item_question: 'Statistics?', item_extraction_instruction: 'Find them.' },
  ],
};

test('the prompt is the fixed instruction, the blocks and the item cards in their order', async () => {
  const llm = scripted({ items: [] });
  await checkSection(context({ llm }), { Name: 'IMRaD structure' }, SECTION);
  const [system, user] = llm.prompts[0];
  assert.equal(system.role, 'system');
  const lines = system.content.split('\n');
  assert.equal(lines.length, 18);
  assert.equal(lines[0], 'You are a meticulous journal editorial assistant evaluating a manuscript against a checklist.');
  assert.deepEqual([lines[7], lines[13]], ['', '']);
  assert.match(lines[17], /^Return JSON ONLY: \{"items":\[\{"item_id":"<id>"/);
  assert.equal(user.role, 'user');
  assert.ok(user.content.startsWith('MANUSCRIPT:\n---\nTITLE: Evening light'));
  const tail = user.content.slice(user.content.indexOf('\n---\n\nGUIDELINE'));
  const cards = JSON.parse(tail.split('\n').slice(5).join('\n'));
  assert.equal(tail.split('\n').slice(0, 5).join('\n'),
    '\n---\n\nGUIDELINE: IMRaD structure — section "Methods".\nCHECKLIST ITEMS (judge each, return one entry per item_id):');
  assert.deepEqual(Object.keys(cards[0]), ['item_id', 'question', 'how_to_check', 'optional']);
  assert.deepEqual(Object.keys(cards[1]), ['item_id', 'question', 'explanation', 'how_to_check', 'optional', 'evidence_mode']);
  assert.ok(user.content.includes('[\n  {\n    "item_id": "M1",'), 'cards are indented by two spaces');
});

test('second attempt asks only the missing items; bad entries are asked again; the rest ends unclear', async () => {
  const llm = scripted(
    {
      items: [
        { item_id: 'M1', status: 'YES', comment: '  Described.  ', evidence: { passage: 'P1', anchor: 'We enrolled forty-two adults' } },
        { item_id: 'M1', status: 'no', comment: 'A repeat is ignored.' },
        { item_id: 'M9', status: 'yes' },
        { item_id: 'M3', status: 'maybe' },
        { item_id: 'M4', status: 'na', comment: 42 },
      ],
    },
    new Error('model server down'),
    { items: 'not a list' },
  );
  const items = await checkSection(context({ llm }), { Name: 'IMRaD structure' }, SECTION);
  assert.deepEqual(llm.prompts.map(askedIds), [['M1', 'M2', 'M3', 'M4'], ['M2', 'M3'], ['M2', 'M3']]);
  assert.deepEqual(items.map((i) => [i.item_id, i.status, i.evidence, i.where, i.comment]), [
    ['M1', 'yes', 'We enrolled forty-two adults', 'Methods', 'Described.'],
    ['M2', 'unclear', '', '', ''],
    ['M3', 'unclear', '', '', ''],
    ['M4', 'na', '', '', ''],
  ]);
  assert.deepEqual(items[0], {
    item_id: 'M1', name: 'Design', question: 'Is the design described?', background: 'Why.', optional: false,
    status: 'yes', evidence: 'We enrolled forty-two adults', where: 'Methods', comment: 'Described.',
  });
  assert.equal(items[1].name, 'M2');
  assert.equal(items[1].explanation, 'People.');

  const done = scripted({ items: SECTION.items.map((i) => ({ item_id: i.item_id, status: 'no' })) });
  await checkSection(context({ llm: done }), { Name: 'X' }, SECTION);
  assert.equal(done.prompts.length, 1, 'a full answer is asked once');
});

test('progress and the time left', () => {
  const result = {};
  startProgress(result, 13);
  assert.deepEqual(Object.keys(result.progress), ['started', 'done', 'total']);
  stepProgress(result);
  assert.equal(result.progress.done, 1);
  endProgress(result);
  assert.equal('progress' in result, false);
  const at = (done, total, elapsed) => timeLeft({ started: 1000, done, total }, 1000 + elapsed * 1000);
  assert.deepEqual([
    at(13, 13, 300), at(0, 3, 0), at(0, 4, 0), at(2, 5, 60), at(1, 3, 45), at(1, 13, 100),
  ], [
    'finishing', 'less than a minute left', 'about 1 minute left', 'about 2 minutes left', 'about 2 minutes left', 'about 20 minutes left',
  ]);
});

// --- Essential guidelines ------------------------------------------------------------------------

// Answers every item asked "no", with the evidence the script gives per item id.
const allNo = (evidence = {}) => (messages) => ({
  items: askedIds(messages).map((id) => ({ item_id: id, status: 'no', comment: 'Model says no.', evidence: evidence[id] ?? null })),
});

async function essential(fields, reply = allNo()) {
  const llm = scripted(reply);
  const statuses = [];
  const updates = [];
  const result = await essentialGuidelines.run(context({ llm, ...fields }), {
    onStatus: (s) => statuses.push(s), onUpdate: (u) => updates.push(u), signal: { aborted: false },
  });
  const item = (id) => result.guides.flatMap((g) => g.sections).flatMap((s) => s.items).find((i) => i.item_id === id);
  return { result, statuses, updates, item, llm };
}

test('Essential stores 13 sections, reports each, and its chip and issues follow the answers', async () => {
  const { result, statuses, updates } = await essential({}, (messages) => ({
    items: askedIds(messages).map((id) => ({ item_id: id, status: 'yes' })),
  }));
  assert.equal(statuses.length, 13);
  assert.deepEqual(statuses.slice(0, 2), ['Abstract page · Title…', 'Abstract page · Authors…']);
  assert.equal(statuses.at(-1), 'Declarations · Permissions and prior publication…');
  assert.deepEqual(updates.map((u) => u.progress?.done), [0, ...Array.from({ length: 13 }, (_, i) => i + 1)]);
  assert.equal('progress' in result, false);
  assert.deepEqual(result.guides.map((g) => [g.id, g.name, g.sections.length]),
    [['ease_front_matter', 'Abstract page', 4], ['ease_IMRaD', 'IMRaD structure', 5], ['ease_declarations', 'Declarations', 4]]);
  assert.equal(result.guides.flatMap((g) => g.sections).flatMap((s) => s.items).length, 47);
  assert.deepEqual(essentialGuidelines.summary(result), { text: 'all met', tone: 'ok' });
  assert.deepEqual(essentialGuidelines.summary(updates[3]), { text: '3/13 sections', tone: 'info' });
  const first = result.guides[0].sections[0];
  first.items[0].status = 'no';
  assert.deepEqual(essentialGuidelines.summary(result), { text: '1 not met', tone: 'warn' });
  assert.deepEqual(essentialGuidelines.issues(result), [`Title: ${first.items[0].question}`]);
  assert.equal(essentialGuidelines.checked(result), 'Checked against EASE: abstract page, imrad structure, declarations');
  assert.equal(essentialGuidelines.checked({ guides: [] }), 'Checked against EASE: the essentials');
  assert.deepEqual(essentialGuidelines.scope().map((r) => [r.name, r.count]), [['Abstract page', 14], ['IMRaD structure', 26], ['Declarations', 7]]);
});

test('a pause keeps the sections already checked', async () => {
  const signal = { aborted: false };
  let calls = 0;
  const llm = { chatComplete: async (messages) => { calls += 1; if (calls === 2) signal.aborted = true; return allNo()(messages); } };
  const result = await essentialGuidelines.run(context({ llm }), { signal });
  assert.deepEqual(result.guides[0].sections.map((s) => Array.isArray(s.items)), [true, true, false, false]);
  assert.equal('progress' in result, false);
});

test('the abstract rules replace the model for AB2 and AB3', async () => {
  const cases = [
    ['Sleep shifted, as shown in Fig. 2 of this work, by an hour.', 'AB2', 'no', 'Sleep shifted, as shown in Fig. 2 of this work, by an hour.'],
    ['Light delays sleep (Smith et al., 2020) in adults.', 'AB3', 'no', 'Light delays sleep (Smith et al., 2020) in adults.'],
    ['Light delays sleep [12–15].', 'AB3', 'no', 'Light delays sleep [12–15].'],
    ['Light delays sleep in adults.', 'AB2', 'yes', ''],
    ['Light delays sleep in adults.', 'AB3', 'yes', ''],
  ];
  for (const [abstract, id, status, evidence] of cases) {
    const { item } = await essential({ counts: { title: 'T', abstractText: abstract } });
    assert.deepEqual([item(id).status, item(id).evidence, item(id).where], [status, evidence, evidence ? 'Abstract' : ''], abstract);
  }
  const long = `${'a'.repeat(100)} see Table 3 ${'b'.repeat(100)}`;
  const { item } = await essential({ counts: { title: 'T', abstractText: long } });
  assert.equal(item('AB2').evidence, `${'a'.repeat(35)} see Table 3 ${'b'.repeat(59)}`, '40 characters before, 60 after');
  const none = await essential({ counts: { title: 'T', abstractText: '' } });
  assert.equal(none.item('AB2').status, 'no', 'without an abstract the model\'s answer stands');
});

test('AB6 and D1 are corrected only when the rule holds', async () => {
  const defined = await essential({ counts: { title: 'T', abstractText: 'Body mass index (BMI) and the WHO scale (WHOQOL) were used; WHOQOL rose.' } });
  assert.deepEqual([defined.item('AB6').status, defined.item('AB6').comment], ['yes', 'Every abbreviation in the abstract is defined where it is first used.']);
  const undefinedOne = await essential({ counts: { title: 'T', abstractText: 'The ABC score rose.' } });
  assert.equal(undefinedOne.item('AB6').status, 'no');

  const sections = [
    { head: '3. Results', paragraphs: ['Onset moved by 42 minutes in 12.5 % of nights.'] },
    { head: 'Subgroups', paragraphs: ['Women moved 30 minutes.'] },
    { head: 'Discussion', paragraphs: ['Onset moved by 42 minutes, and 30 minutes in women.', 'A new 77 appears here.'] },
  ];
  const restated = await essential({ article: { sections } }, allNo({ D1: { passage: 'P4', anchor: 'Onset moved by 42 minutes, and 30 minutes' } }));
  assert.deepEqual([restated.item('D1').status, restated.item('D1').evidence, restated.item('D1').where], ['yes', '', '']);
  const fresh = await essential({ article: { sections } }, allNo({ D1: { passage: 'P5', anchor: 'A new 77 appears here' } }));
  assert.deepEqual([fresh.item('D1').status, fresh.item('D1').where], ['no', 'Discussion']);
});

test('quoted evidence with no block is kept only when the document confirms it', async () => {
  const docText = 'Funding: this work was funded by the Science Council under grant no. 42. Onset moved by 12.5 … 30 %.';
  const { item } = await essential({ docText }, allNo({
    ACK_2: 'body: this work was funded by the Science Council',
    ACK_5: '12.5 … 30 %',
    ACK_1: 'words the manuscript never prints anywhere',
  }));
  assert.equal(item('ACK_2').evidence, 'this work was funded by the Science Council');
  assert.equal(item('ACK_5').evidence, '');
  assert.equal(item('ACK_1').evidence, '');
});

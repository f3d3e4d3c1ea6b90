import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  MATERIAL_CAP, NOTES_CAP, filterMaterial, materialText, reviewMessages, signatureOf, systemPrompt,
} from '../../src/ai-review-prompt.js';
import { NO_REVIEW, parseReview, progressOf, relatedOf } from '../../src/ai-review-reply.js';
import { createReviewSources } from '../../src/ai-review-sources.js';
import {
  REVIEW_STORE, excludedKey, forgetReview, loadExcluded, loadReview, saveExcluded, saveReview,
} from '../../src/ai-review-store.js';
import { drewOnSentence, mountAiReview, publicationLink } from '../../src/ai-review-view.js';
import { blockList } from '../../src/checklist-engine.js';
import { reactionLabel } from '../../src/comment-stores.js';
import { createForgetRegistry } from '../../src/forget-registry.js';
import { memoryStorage } from '../support/memory-storage.mjs';

const BLOCKS = blockList({
  blocks: {
    A: { label: 'Abstract', text: 'We measured sleep onset in forty pupils over two weeks.' },
    P1: { label: 'Methods', text: 'Pupils wore wrist actigraphs for seven nights in a row.' },
    P2: { label: 'Results', text: 'Evening light delayed sleep onset by twenty minutes on average.' },
  },
});
const evidence = (passage, anchor) => ({ passage, anchor });
const PUBS = [1, 2, 3].map((n) => ({ title: `Work ${n}`, url: `https://example.org/${n}`, year: 2000 + n, venue: 'J', abstract_text: 'Abs.' }));

// --- the reply ---------------------------------------------------------------------------------

test('nested major comments are recovered', () => {
  const reply = {
    overall: '  The study\n asks a clear question. ',
    strengths: [{
      title: 'Clear design.', why: 'Helps.', evidence: evidence('P1', 'pupils wore wrist actigraphs for seven'),
      major: [
        { title: 'The sample is small.', why: 'Power.', respond: 'Say why.', evidence: evidence('A', 'sleep onset in forty pupils') },
        { title: 'Allocation is unclear.', why: 'Bias.', respond: 'Describe it.', evidence: null },
      ],
    }],
    minor: [{ title: 'Define terms.', why: 'Clarity.', respond: 'Define them.' }],
  };
  const review = parseReview(reply, BLOCKS);
  assert.equal(review.overall, 'The study asks a clear question.');
  assert.deepEqual(review.major.map((p) => p.title), ['The sample is small.', 'Allocation is unclear.']);
  assert.deepEqual(review.major[0], {
    title: 'The sample is small.', why: 'Power.', respond: 'Say why.', quote: 'sleep onset in forty pupils', where: 'Abstract',
  });
  assert.deepEqual(review.strengths[0], {
    title: 'Clear design.', why: 'Helps.', quote: 'pupils wore wrist actigraphs for seven', where: 'Methods',
  });
  assert.equal(review.minor.length, 1);
});

test('points about block ids or the text extraction are dropped; block references leave titles', () => {
  const cases = [
    ['The text extraction garbled "v2" in the results.', null],
    ['The v2 statistic should read χ² throughout.', null],
    ['The extraction errors make Table 2 unreadable.', null],
    ['Data extraction errors are not reported (P2).', 'Data extraction errors are not reported.'],
    ['Block P1 repeats the abstract.', null],
    ['Methods in P1 and P2 differ.', null],
    ['The effect size is not given (passages P1–P3).', 'The effect size is not given.'],
    ['   ', null],
  ];
  for (const [title, kept] of cases) {
    const review = parseReview({ overall: 'x', minor: [{ title, why: 'Why.', respond: 'Do.' }] }, BLOCKS);
    assert.deepEqual(review.minor.map((p) => p.title), kept ? [kept] : [], title);
  }
  const why = parseReview({ overall: 'x', minor: [{ title: 'Fine title.', why: 'See the text blocks.' }] }, BLOCKS);
  assert.equal(why.minor.length, 0, 'a mention in the why drops the point too');
});

test('R7 with three given links nothing', () => {
  const cases = [
    ['R7', []],
    ['R2', [2]],
    [['R1', '2', 'R1', 3], [1, 2, 3]],
    [['R0', '2.5', 'x', null, { n: 1 }], []],
    [undefined, []],
  ];
  for (const [value, numbers] of cases) assert.deepEqual(relatedOf(value, PUBS).map((r) => r.n), numbers, JSON.stringify(value));
  assert.deepEqual(relatedOf('R2', PUBS), [{ n: 2, title: 'Work 2', url: 'https://example.org/2', year: 2002 }]);
  const review = parseReview({ overall: 'x', major: [{ title: 'Repeats earlier work.', related: 'R7' }] }, BLOCKS, PUBS);
  assert.equal(Object.hasOwn(review.major[0], 'related'), false);
});

test('only the first four points of a part are kept; an anchor not in the manuscript keeps no quote', () => {
  const strengths = Array.from({ length: 5 }, (_, i) => ({ title: `Strength ${i + 1}.`, evidence: evidence('P2', 'words that stand nowhere at all') }));
  const review = parseReview({ strengths }, BLOCKS);
  assert.deepEqual(review.strengths.map((p) => p.title), ['Strength 1.', 'Strength 2.', 'Strength 3.', 'Strength 4.']);
  assert.deepEqual([review.strengths[0].quote, review.strengths[0].where], ['', '']);
  assert.equal(review.overall, '');
});

test('a reply with no overall and no point fails', () => {
  for (const reply of ['The manuscript is interesting and well written.', null, {}, { overall: 7, strengths: 'many' }, { minor: [{ title: 'Text extraction broke it.' }] }]) {
    assert.throws(() => parseReview(reply, BLOCKS), { message: NO_REVIEW }, JSON.stringify(reply));
  }
});

test('the progress of the streamed text', () => {
  const cases = [
    ['', 'reading', 0, 0.04],
    ['{"ove', 'reading', 0, 0.04],
    ['{"overall": "It', 'overall', 0, 0.12],
    ['{"overall": "x", "strengths": [{"title": "a"}, {"title": "b"', 'strengths', 2, 0.425],
    ['{"overall": "x", "strengths": [{"title": "a"}], "major": [{"title": "b"}], "minor": [{"title": "c"}, {"title": "d"}, {"title": "e"}, {"title": "f"}, {"title": "g"}', 'minor', 5, 0.98],
  ];
  for (const [text, stage, points, fraction] of cases) {
    const p = progressOf(text);
    assert.deepEqual([p.stage, p.points], [stage, points], text);
    assert.ok(Math.abs(p.fraction - fraction) < 1e-9, `${text}: ${p.fraction}`);
  }
});

// --- the material --------------------------------------------------------------------------------

const MATERIAL = {
  findings: [{ title: 'Citations & references', items: ['Reference 4 is never cited.'] }, { title: 'Essential guidelines', items: ['Ethics approval not stated.'] }],
  comments: {
    notepad: '  Check the dose.  ',
    bookmarks: [
      { quote: 'Melatonin was suppressed', page: 2, reaction: 'major', tag: 'Results', comment: ' Why? ' },
      { quote: 'Pupils wore actigraphs', page: null, reaction: '', tag: '', comment: '' },
    ],
    forms: [{ name: 'Mine', items: [{ section: 'General', question: 'Is it clear?', answer: 'Mostly.' }] }],
  },
  reactionLabel,
  checked: [{ name: 'Mine', items: [{ question: 'Is it clear?', status: 'na', comment: 'Not asked.' }, { question: 'Sound?', status: 'odd', comment: '' }] }],
};

test('the material text holds the five blocks in order with their heads', () => {
  const { text, drewOn } = materialText(MATERIAL);
  assert.equal(text, [
    '<<N · The reader’s notes>>', 'Check the dose.', '',
    '<<B · Passages the reader bookmarked>>', '- “Melatonin was suppressed” (p. 2) — Major issue; Results', '  The reader: Why?', '- “Pupils wore actigraphs”', '',
    '<<Q · The reader’s answers to their review questions>>', '- Is it clear?', '  The reader: Mostly.', '',
    '<<C · The AI check of the reader’s questions>>', '- Is it clear? — does not apply: Not asked.', '- Sound? — unclear', '',
    '<<F · The app’s checks>>', '- Citations & references: Reference 4 is never cited.', '- Essential guidelines: Ethics approval not stated.',
  ].join('\n'));
  assert.deepEqual(drewOn, { notes: 1, bookmarks: 2, answers: 1, checked: 2, findings: 2 });
});

test('a line over the cap ends its block only; long notes are cut', () => {
  const long = 'n'.repeat(NOTES_CAP + 50);
  const big = 'b'.repeat(MATERIAL_CAP - NOTES_CAP - 200);
  const material = {
    findings: [{ title: 'Counts', items: ['short finding'] }],
    comments: { notepad: long, bookmarks: [{ quote: big }, { quote: 'x'.repeat(500) }, { quote: 'small' }], forms: [] },
    checked: [],
  };
  const { text, drewOn } = materialText(material);
  assert.ok(text.includes(`${'n'.repeat(NOTES_CAP)}…\n`));
  assert.ok(!text.includes('n'.repeat(NOTES_CAP + 1)));
  assert.deepEqual(drewOn, { notes: 1, bookmarks: 1, answers: 0, checked: 0, findings: 1 }, 'the bookmark after the one that did not fit is not taken');
  assert.ok(text.endsWith('<<F · The app’s checks>>\n- Counts: short finding'));
  assert.ok(text.length <= MATERIAL_CAP);
  assert.deepEqual(materialText({}), { text: '', drewOn: { notes: 0, bookmarks: 0, answers: 0, checked: 0, findings: 0 }, signature: '0:0' });
});

test('material signature changes with a new bookmark', () => {
  assert.equal(signatureOf('ab'), `2:${(97 * 31 + 98).toString(36)}`);
  // Past 32 bits the hash wraps as unsigned arithmetic modulo 2^32 does.
  const value = 'The hash of a longer text wraps around — “quoted” ✓';
  let h = 0n;
  for (const c of value) for (let i = 0; i < c.length; i += 1) h = (h * 31n + BigInt(c.charCodeAt(i))) % 2n ** 32n;
  assert.equal(signatureOf(value), `${value.length}:${h.toString(36)}`);
  const before = materialText(MATERIAL).signature;
  const more = { ...MATERIAL, comments: { ...MATERIAL.comments, bookmarks: [...MATERIAL.comments.bookmarks, { quote: 'A new passage', page: 3 }] } };
  assert.notEqual(materialText(more).signature, before);
  assert.equal(materialText({ ...MATERIAL }).signature, before);
});

test('excluded sources filter the material', () => {
  const labels = new Map([['essential-guidelines', 'Essential guidelines']]);
  const cases = [
    [[], ['Citations & references', 'Essential guidelines'], true, 1],
    [['counts'], ['Essential guidelines'], true, 1],
    [['essential-guidelines'], ['Citations & references'], true, 1],
    [['comments'], null, true, 1],
    [['questions'], null, false, 0],
    [['comments', 'questions', 'counts', 'essential-guidelines'], [], null, 0],
  ];
  for (const [out, titles, hasForms, checked] of cases) {
    const m = filterMaterial(MATERIAL, new Set(out), labels);
    if (titles) assert.deepEqual(m.findings.map((g) => g.title), titles, out.join());
    if (hasForms === null) assert.equal(m.comments, null, out.join());
    else assert.equal(m.comments.forms.length > 0, hasForms, out.join());
    assert.equal(m.checked.length, checked, out.join());
  }
  const notes = filterMaterial(MATERIAL, new Set(['comments']), labels).comments;
  assert.deepEqual([notes.notepad, notes.bookmarks], ['', []]);
  assert.equal(MATERIAL.comments.notepad, '  Check the dose.  ', 'the material itself is left alone');
});

// --- the prompt ----------------------------------------------------------------------------------

test('all sources excluded sends the manuscript alone', () => {
  const [system, user] = reviewMessages('<<A · Abstract>>\nText.', [], '');
  assert.equal(system.content, systemPrompt());
  assert.match(system.content, /do not recommend acceptance or rejection, give no URLs and cite no other papers\./);
  assert.doesNotMatch(system.content, /Published work like this manuscript|What is already known/);
  assert.equal(user.content, 'PEER REVIEW REPORT\n\nMANUSCRIPT:\n---\n<<A · Abstract>>\nText.\n---\n\nWrite the report now, as JSON.');
  assert.match(system.content, /^Return JSON ONLY: \{"overall": "\.\.\.", "strengths": \[\{"title": "\.\.\.", "why": "\.\.\.", "evidence": \{"passage": "P3", "anchor": "\.\.\."\}\}, \{.*\}, …\], "major": \[\{"title": "\.\.\.", "why": "\.\.\.", "respond": "\.\.\.",/m);
});

test('related publications and material add their parts and paragraphs', () => {
  const pubs = [
    { title: 'Light at night', year: 2020, venue: 'Sleep', abstract_text: 'a'.repeat(900) },
    { title: 'No abstract here', year: null, venue: '', abstract_text: '' },
    ...Array.from({ length: 4 }, (_, i) => ({ title: `Extra ${i}` })),
  ];
  const [system, user] = reviewMessages('M', pubs, '<<N · The reader’s notes>>\nx');
  assert.match(system.content, /Judge novelty only against the published work given \(if any\), do not recommend acceptance/);
  assert.match(system.content, /cite no papers but those given\./);
  assert.match(system.content, /\n\nPublished work like this manuscript is given after it[^\n]*\n\nWhat is already known about the manuscript/);
  assert.ok(user.content.includes(`PUBLISHED WORK LIKE IT (not part of the manuscript):\n---\n<<R1 · Light at night · 2020 · Sleep>>\n${'a'.repeat(700)}\n\n<<R2 · No abstract here>>\n(no abstract)\n\n`));
  assert.ok(user.content.includes('<<R5 · Extra 2>>') && !user.content.includes('<<R6'));
  assert.ok(user.content.endsWith('\n\nWHAT IS ALREADY KNOWN ABOUT IT (not part of the manuscript):\n---\n<<N · The reader’s notes>>\nx\n---\n\nWrite the report now, as JSON.'));
});

// --- the sources and the store ---------------------------------------------------------------------

test('the sources say what each gives and remember the reader’s choice per manuscript', () => {
  const storage = memoryStorage();
  let key = 'paper.pdf:9';
  const stored = { 'essential-guidelines': { guides: [] } };
  const checks = {
    plugins: () => [{ id: 'essential-guidelines', label: 'Essential guidelines' }, { id: 'matched-guidelines', label: 'Matched guidelines' }],
    isEnabled: (id) => id !== 'statistics-guidelines',
    storedResult: (id) => stored[id] ?? null,
  };
  const sources = createReviewSources({ checks, similar: { stored: () => null }, getMaterial: () => MATERIAL, getPdfKey: () => key, storage });
  assert.deepEqual(sources.list().map((s) => [s.id, s.note, s.usable, s.offer, s.input]), [
    ['counts', '1 finding', true, false, false],
    ['essential-guidelines', '1 item to look at', true, false, false],
    ['matched-guidelines', 'Not run yet', false, true, false],
    ['similar', 'Looked up online as the review starts', true, false, false],
    ['comments', 'Your notes and 2 bookmarks', true, false, true],
    ['questions', '1 answered set and 1 AI-checked set', true, false, true],
  ]);
  sources.setIncluded('similar', false);
  sources.setIncluded('comments', false);
  sources.setIncluded('comments', true);
  assert.deepEqual(JSON.parse(storage.getItem('vtl.aiReview.excluded:paper.pdf:9')), ['similar']);
  assert.equal(sources.included('similar'), false);
  key = 'other.pdf:3';
  assert.equal(sources.included('similar'), true, 'the choice is per manuscript');
});

test('stored reviews: unreadable values are empty, the oldest make room, forgetting clears both keys', () => {
  const review = (at, size = 10) => ({ at, review: { overall: 'x'.repeat(size), strengths: [], major: [], minor: [] } });
  const storage = memoryStorage({ quota: 3000, initial: { [REVIEW_STORE]: '{not json' } });
  assert.equal(loadReview('a.pdf:1', storage), null);
  assert.ok(saveReview('a.pdf:1', review('2024-01-01T00:00:00Z', 900), storage));
  assert.ok(saveReview('b.pdf:1', review('2024-02-01T00:00:00Z', 900), storage));
  assert.ok(saveReview('c.pdf:1', review('2024-03-01T00:00:00Z', 900), storage), 'the full store makes room');
  assert.equal(loadReview('a.pdf:1', storage), null, 'the oldest review went');
  assert.equal(loadReview(' c.pdf:1 ', storage).review.overall.length, 900);
  assert.equal(saveReview('d.pdf:1', review('2024-04-01T00:00:00Z', 5000), storage), false, 'a review bigger than the quota is refused');
  assert.ok(loadReview('c.pdf:1', storage), 'and what was stored stays');

  saveExcluded('c.pdf:1', new Set(['similar']), storage);
  assert.deepEqual([...loadExcluded('c.pdf:1', storage)], ['similar']);
  forgetReview('c.pdf:1', storage);
  assert.equal(loadReview('c.pdf:1', storage), null);
  assert.equal(storage.getItem(excludedKey('c.pdf:1')), null);
  assert.ok(loadReview('b.pdf:1', storage));
});

test('what the review drew on, and links only to web addresses from the registries', () => {
  assert.equal(drewOnSentence({ drewOn: { notes: 0, bookmarks: 0, answers: 0, checked: 0, findings: 0 }, related: [] }), 'Drew on the manuscript.');
  assert.equal(drewOnSentence({ drewOn: { notes: 1, bookmarks: 1, answers: 2, checked: 1, findings: 3 }, related: [{}] }),
    'Drew on the manuscript, your notes, 1 bookmarked passage, 2 answers to your questions, 1 AI-checked question, 3 findings of the checks and 1 similar publication.');
  const href = (url) => /href="([^"]*)"/.exec(String(publicationLink({ url }, 'x')))[1];
  assert.deepEqual(['javascript:alert(1)', 'file:///etc/passwd', '', null, 'https://openalex.org/W1', 'http://a.org/x y'].map(href),
    ['#', '#', '#', '#', 'https://openalex.org/W1', '#']);
  assert.match(String(publicationLink({ url: 'https://a.org' }, 'x')), /target="_blank" rel="noopener noreferrer"/);
});

// The place without its elements: writing and storing run as they do on the page.
function reviewPlace(chatComplete, { storage = memoryStorage(), registry = createForgetRegistry() } = {}) {
  const ctx = { pdfKey: 'paper.pdf:9', counts: { title: 'Sleep', abstractText: 'We measured sleep onset in forty pupils over two weeks.' }, docText: '' };
  const checks = { plugins: () => [], isEnabled: () => true, storedResult: () => null };
  const place = mountAiReview({
    core: { chatComplete }, getCtx: () => ctx, getPdfKey: () => 'paper.pdf:9', getMaterial: () => MATERIAL, checks,
    summaryEl: null, cardsEl: null, storage, registry, now: () => new Date('2024-05-01T10:00:00Z'),
  });
  return { place, storage, registry };
}

test('a written review is stored with what it drew on; a failed first attempt is tried again; forgetting removes it', async () => {
  const asked = [];
  const { place, storage, registry } = reviewPlace(async (messages, { compact, onText }) => {
    asked.push(compact);
    if (asked.length === 1) throw new Error('LLM stream: the connection was reset');
    onText('{"overall": "Fine');
    return { overall: 'Fine.', strengths: [{ title: 'Clear aims.', evidence: evidence('A', 'sleep onset in forty pupils') }] };
  });
  await place.start();
  assert.deepEqual(asked, [false, false], 'two attempts, each with the full context');
  const { at, review } = loadReview('paper.pdf:9', storage);
  assert.equal(at, '2024-05-01T10:00:00.000Z');
  assert.deepEqual(review.strengths, [{ title: 'Clear aims.', why: '', quote: 'sleep onset in forty pupils', where: 'Abstract' }]);
  assert.deepEqual(review.drewOn, { notes: 1, bookmarks: 2, answers: 1, checked: 2, findings: 2 });
  assert.equal(review.inputs, materialText(MATERIAL).signature);
  assert.deepEqual(review.related, []);

  saveExcluded('paper.pdf:9', new Set(['counts']), storage);
  registry.forget('paper.pdf:9');
  assert.equal(loadReview('paper.pdf:9', storage), null);
  assert.equal(storage.getItem(excludedKey('paper.pdf:9')), null);
});

test('a review the full storage cannot keep, and a model that fails twice, leave nothing stored and throw nothing', async () => {
  const full = reviewPlace(async () => ({ overall: 'x'.repeat(500) }), { storage: memoryStorage({ quota: 100 }) });
  await full.place.start();
  assert.equal(loadReview('paper.pdf:9', full.storage), null);
  // The place still holds it, and hands the same review to the Reports window.
  assert.equal(full.place.review('paper.pdf:9').review.overall, 'x'.repeat(500));
  let calls = 0;
  const failing = reviewPlace(async () => {
    calls += 1;
    return { answer: 'Prose.' };
  });
  await failing.place.start();
  assert.equal(calls, 2);
  assert.equal(loadReview('paper.pdf:9', failing.storage), null);
});

test('forgetting a manuscript while its review is written keeps no review of it', async () => {
  let answer;
  const { place, storage, registry } = reviewPlace(() => new Promise((resolve) => { answer = resolve; }));
  const writing = place.start();
  await new Promise((resolve) => setImmediate(resolve));
  registry.forget('paper.pdf:9');
  answer({ overall: 'Fine.', strengths: [{ title: 'Clear aims.', evidence: evidence('A', 'sleep onset in forty pupils') }] });
  await writing;
  assert.equal(loadReview('paper.pdf:9', storage), null);
  assert.equal(place.review('paper.pdf:9'), null);
});

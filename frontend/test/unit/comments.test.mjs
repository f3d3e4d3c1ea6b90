import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  REVIEWER_QUESTION_INSTRUCTION, createCommentStores, questionChecklist, reactionLabel, readerMaterial, setSignature,
} from '../../src/comment-stores.js';
import { estimateOf, runQuestionCheck } from '../../src/question-check.js';
import { QUESTION_TEMPLATES, shortName, templateCopy } from '../../src/question-templates.js';
import { memoryStorage } from '../support/memory-storage.mjs';

const NOTES = 'vt_doriv_comments_v1';
const ANSWERS = 'vt_doriv_reviewer_answers_v1';
const CHECKS = 'vt_doriv_question_checks_v1';
const FORMS = 'vt_doriv_reviewer_forms_v1';

function stores(initial = {}, options = {}) {
  const storage = memoryStorage({ ...options, initial: Object.fromEntries(Object.entries(initial).map(([k, v]) => [k, JSON.stringify(v)])) });
  const read = (key) => JSON.parse(storage.getItem(key));
  return { storage, read, ...createCommentStores({ storage, now: () => 1000 }) };
}

// Bookmarks as they may lie in storage: with and without comments, tags and pages, and damaged.
const STORED_BOOKMARKS = {
  'paper.pdf:9': {
    notepad: 'First thoughts.',
    bookmarks: [
      { id: 'bm-1-abcdef', quote: '  Melatonin   was\nsuppressed ', page: 3, tag: ' Method ', reaction: 'like', comment: 'Check n.', createdAt: 5, updatedAt: 6 },
      { quote: 'No id, no page', page: '4' },
      { id: 'bm-2', quote: '   ', page: 2 },
      'not a bookmark',
    ],
  },
};

test('bookmarks are normalised on every read; manuscript keys collapse their white space', () => {
  const s = stores({ [NOTES]: STORED_BOOKMARKS });
  const { notepad, bookmarks } = s.commentsOf('  paper.pdf:9 ');
  assert.equal(notepad, 'First thoughts.');
  assert.deepEqual(bookmarks[0], {
    id: 'bm-1-abcdef', quote: 'Melatonin was suppressed', page: 3, tag: 'Method', reaction: 'like', comment: 'Check n.', createdAt: 5, updatedAt: 6,
  });
  assert.equal(bookmarks.length, 2, 'the empty quote and the non-object are dropped');
  assert.match(bookmarks[1].id, /^bm-1000-[0-9a-z]{6}$/);
  assert.deepEqual([bookmarks[1].page, bookmarks[1].tag, bookmarks[1].comment, bookmarks[1].createdAt], [null, '', '', 1000]);

  assert.equal(s.setNotepad('a  b.pdf:1', 'note'), true);
  assert.equal(s.read(NOTES)['a b.pdf:1'].notepad, 'note');
  assert.equal(s.setNotepad('  ', 'lost'), false, 'an empty key stores nothing');
  assert.equal(s.addBookmark('', { quote: 'passage' }), null);
  assert.equal(s.addBookmark('a b.pdf:1', { quote: '  \n ' }), null);
  assert.deepEqual(Object.keys(s.read(NOTES)), ['paper.pdf:9', 'a b.pdf:1']);
});

test('a bookmark is added, updated field by field and removed', () => {
  const s = stores();
  const b = s.addBookmark('m:1', { quote: 'the  sample was small', page: 2 });
  assert.deepEqual({ ...b, id: '' }, { id: '', quote: 'the sample was small', page: 2, tag: '', reaction: '', comment: '', createdAt: 1000, updatedAt: 1000 });
  s.updateBookmark('m:1', b.id, { comment: ' why? ', tag: ' Results ', reaction: undefined });
  const [stored] = s.commentsOf('m:1').bookmarks;
  assert.deepEqual([stored.comment, stored.tag, stored.reaction], [' why? ', 'Results', ''], 'comments are kept as typed');
  s.removeBookmark('m:1', b.id);
  assert.deepEqual(s.commentsOf('m:1').bookmarks, []);
});

test('tags: the default list until changed, 40 characters, the first of equals in any case', () => {
  const s = stores();
  assert.deepEqual(s.knownTags(), ['Topic', 'Motivation', 'Hypothesis', 'Key idea', 'Method', 'Results', 'Limitation', 'Contribution']);
  s.saveTags(['Method', 'method', '  Open   data ', 'x'.repeat(50), '']);
  assert.deepEqual(s.knownTags(), ['Method', 'Open data', 'x'.repeat(40)]);
  s.saveTags([]);
  assert.deepEqual(s.knownTags(), [], 'an emptied list stays empty');
});

test('reaction labels: the table label, an unknown key as itself, none as nothing', () => {
  assert.deepEqual(['major', 'reference', 'odd', ''].map(reactionLabel), ['Major issue', 'Reference', 'odd', '']);
});

test('templates: three sets of 8 questions, short names, copies named with a hyphen and without an id', () => {
  assert.deepEqual(QUESTION_TEMPLATES.map((t) => shortName(t.name)), ['APA', 'BMJ Open', 'PLOS ONE']);
  assert.ok(QUESTION_TEMPLATES.every((t) => t.questions.length === 8));
  const last = QUESTION_TEMPLATES.map((t) => t.questions.at(-1));
  assert.ok(last.every((q) => q.prompt === last[0].prompt && q.label === 'Contribution and originality'));
  const copy = templateCopy(QUESTION_TEMPLATES[0]);
  assert.equal(copy.name, 'APA-informed questions');
  assert.equal('id' in copy, false);
  assert.deepEqual(copy.items[1], { section: 'Design and analysis', question: 'Are the research design and analyses appropriate for the research questions and data?' });
});

test('a set is normalised on save, replaced by id, and deleted with its answers in every manuscript', () => {
  const s = stores();
  const empty = s.saveSet({ name: '  ', items: [{ section: 'X', question: '  ' }] });
  assert.match(empty.id, /^form-1000-[0-9a-z]{6}$/);
  assert.deepEqual([empty.name, empty.items], ['Untitled reviewer form', [{ section: 'General', question: '' }]]);
  const set = s.saveSet({ id: 'form-a', name: ' Stats ', description: ' d ', items: [{ section: ' ', question: ' Power? ' }] });
  assert.deepEqual(set, { id: 'form-a', name: 'Stats', description: 'd', items: [{ section: 'General', question: 'Power?' }] });
  s.saveSet({ ...set, name: 'Statistics' });
  assert.deepEqual(s.questionSets().map((x) => x.name), ['Untitled reviewer form', 'Statistics']);

  s.setAnswer('one:1', 'form-a', 0, 'Yes, 80 %.');
  s.setAnswer('two:2', 'form-a', 0, '  ');
  s.setAnswer('two:2', empty.id, 0, 'kept');
  assert.deepEqual(s.answeredSets('one:1'), [{ name: 'Statistics', items: [{ section: 'General', question: 'Power?', answer: 'Yes, 80 %.' }] }]);
  assert.deepEqual(s.answeredSets('two:2'), [{ name: 'Untitled reviewer form', items: [{ section: 'General', question: '', answer: 'kept' }] }],
    'a blank answer leaves its set out');
  s.deleteSet('form-a');
  assert.deepEqual(s.questionSets().map((x) => x.id), [empty.id]);
  assert.deepEqual(s.read(ANSWERS), { 'one:1': {}, 'two:2': { [empty.id]: { 0: 'kept' } } });
});

test('question ids Q1 and Q3: blank questions are skipped but counted; equal neighbours share a section', () => {
  const set = {
    name: '',
    items: [
      { section: 'Methods', question: 'Is the sample size justified?' },
      { section: 'Methods', question: '  ' },
      { section: 'Methods', question: 'Are the measures valid?' },
      { section: '', question: 'Is it clear?' },
      { section: 'Methods', question: 'Is the code shared?' },
    ],
  };
  const checklist = questionChecklist(set);
  assert.equal(checklist.name, 'My review questions');
  assert.deepEqual(checklist.sections.map((s) => [s.section, s.items.map((i) => i.item_id)]), [
    ['Methods', ['Q1', 'Q3']], ['General', ['Q4']], ['Methods', ['Q5']],
  ]);
  assert.deepEqual(checklist.sections[0].items[1], {
    item_id: 'Q3', item_name: 'Are the measures valid?', item_question: 'Are the measures valid?', item_extraction_instruction: REVIEWER_QUESTION_INSTRUCTION,
  });
  assert.equal(setSignature(set), JSON.stringify([
    ['Methods', ['Is the sample size justified?', 'Are the measures valid?']], ['General', ['Is it clear?']], ['Methods', ['Is the code shared?']],
  ]));
});

// A model that answers every asked item "yes", anchored in the abstract's words.
const model = (calls = []) => ({
  chatComplete: async (messages) => {
    const cards = JSON.parse(messages[1].content.split('return one entry per item_id):\n')[1]);
    calls.push(cards.map((c) => c.item_id));
    return { items: cards.map((c) => ({ item_id: c.item_id, status: 'yes', comment: `Answer to ${c.item_id}.`, evidence: { passage: 'A', anchor: 'the sample was two hundred pupils' } })) };
  },
});
const ctx = (llm) => ({ docText: 'Abstract. The sample was two hundred pupils.', counts: { title: 'T', abstractText: 'The sample was two hundred pupils.' }, llm });
const SET = { id: 'form-x', name: 'Mine', items: [{ section: 'A', question: 'One?' }, { section: 'B', question: 'Two?' }, { section: 'C', question: 'Three?' }] };

test('a check runs section by section, reports copies, stops when aborted and resumes what is left', async () => {
  const calls = [];
  const copies = [];
  const signal = { aborted: false };
  const onUpdate = (copy) => {
    copies.push(copy);
    if (copy.sections[0].items) signal.aborted = true;
  };
  const stopped = await runQuestionCheck(ctx(model(calls)), SET, { onUpdate, signal, now: () => 77 });
  assert.deepEqual(copies.map((c) => c.progress), [{ started: copies[0].progress.started, done: 0, total: 3 }, { started: copies[0].progress.started, done: 1, total: 3 }]);
  assert.deepEqual([stopped.checkedAt, 'progress' in stopped], [null, false]);
  assert.deepEqual(stopped.sections.map((s) => s.items?.length ?? null), [1, null, null]);
  assert.deepEqual(stopped.sections[0].items[0], {
    item_id: 'Q1', name: 'One?', question: 'One?', background: '', optional: false, status: 'yes',
    evidence: 'the sample was two hundred pupils', where: 'Abstract', comment: 'Answer to Q1.',
  });

  const done = await runQuestionCheck(ctx(model(calls)), SET, { resumed: stopped, now: () => 77 });
  assert.deepEqual(calls, [['Q1'], ['Q2'], ['Q3']], 'the resumed check asks only the sections left');
  assert.equal(done.checkedAt, 77);
  assert.deepEqual(done.sections.map((s) => [s.section, s.total, s.items.length]), [['A', 1, 1], ['B', 1, 1], ['C', 1, 1]]);

  const changed = { ...SET, items: [...SET.items, { section: 'C', question: 'Four?' }] };
  await runQuestionCheck(ctx(model(calls)), changed, { resumed: done });
  assert.equal(calls.length, 6, 'a result of other questions is not resumed');
});

test('a stale check is not offered to the AI review; a fresh one is, without unchecked sections', async () => {
  const s = stores();
  const set = s.saveSet(SET);
  const result = await runQuestionCheck(ctx(model()), set);
  s.saveQuestionCheck('m:1', set.id, { ...result, progress: { done: 3 } });
  assert.equal('progress' in s.read(CHECKS)['m:1'][set.id], false);
  assert.deepEqual(s.checkedSets('m:1', [set]), [{ name: 'Mine', items: ['One?', 'Two?', 'Three?'].map((q, i) => ({ question: q, status: 'yes', comment: `Answer to Q${i + 1}.` })) }]);
  const edited = s.saveSet({ ...set, items: [{ section: 'A', question: 'One, reworded?' }, ...set.items.slice(1)] });
  assert.deepEqual(s.checkedSets('m:1', [edited]), []);
  assert.deepEqual(s.checkedSets('m:1'), [], 'the stored sets are the default');
});

test('the question-check store makes room by evicting its oldest results, never the one written', () => {
  const big = (checkedAt) => ({ signature: '[]', checkedAt, sections: [{ section: 'x'.repeat(300), total: 0, items: [] }] });
  const s = stores({ [CHECKS]: { 'old:1': { a: big(1) }, 'new:2': { b: big(5), c: big(3) } } }, { quota: 1000 });
  assert.equal(s.saveQuestionCheck('m:9', 'form-z', big(null)), true);
  const kept = s.read(CHECKS);
  assert.deepEqual(Object.fromEntries(Object.entries(kept).map(([k, v]) => [k, Object.keys(v)])), { 'new:2': ['b'], 'm:9': ['form-z'] });
});

test('a failed write is reported, and what was typed is not claimed as kept', () => {
  const s = stores({}, { quota: 80 });
  const heard = [];
  s.onWrite((ok, key) => heard.push([ok, key]));
  assert.equal(s.setNotepad('m:1', 'short'), true);
  assert.equal(s.setNotepad('m:1', 'a much longer note that no longer fits in the quota'), false);
  assert.equal(s.commentsOf('m:1').notepad, 'short');
  assert.deepEqual(heard, [[true, NOTES], [false, NOTES]]);
  const set = s.saveSet({ name: 'A set too long to store in eighty characters', items: [] });
  assert.equal(set.name, 'A set too long to store in eighty characters');
  assert.deepEqual(heard.at(-1), [false, FORMS]);
});

test('the estimate is the time a fresh check of n sections takes', () => {
  assert.deepEqual([1, 3, 7, 20].map((n) => estimateOf(n)), ['Less than a minute', 'Less than a minute', 'About 2 minutes', 'About 6 minutes']);
});

test('the reader\'s material for the AI review follows which places are on', async () => {
  const s = stores({ [NOTES]: STORED_BOOKMARKS });
  const set = s.saveSet(SET);
  s.setAnswer('paper.pdf:9', set.id, 2, 'Mostly.');
  s.saveQuestionCheck('paper.pdf:9', set.id, await runQuestionCheck(ctx(model()), set));
  const all = readerMaterial(s, 'paper.pdf:9');
  assert.deepEqual([all.comments.notepad, all.comments.bookmarks.length, all.comments.forms, all.checked.length],
    ['First thoughts.', 2, [{ name: 'Mine', items: [{ section: 'C', question: 'Three?', answer: 'Mostly.' }] }], 1]);
  assert.equal(all.reactionLabel('minor'), 'Minor issue');
  const notesOnly = readerMaterial(s, 'paper.pdf:9', { questionsOn: false });
  assert.deepEqual([notesOnly.comments.forms, notesOnly.checked], [[], []]);
  assert.equal(readerMaterial(s, 'other:1').comments, null, 'nothing written gives no comments');
});

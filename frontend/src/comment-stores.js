// The reader's own review material, kept per manuscript in local storage: the notepad and the
// bookmarks of the Comment place, the reviewer question sets with their answers, the known
// bookmark tags and the AI checks of the sets. Every read normalises what it finds; every write
// says whether it landed, so the views can tell the reader when something was not kept.
import { ANSWERS_KEY, NOTES_KEY, QUESTION_CHECKS_KEY, manuscriptKey } from './forget-registry.js';
import { browserStorage, isPlainObject, readJson, readObject, removeKey, writeEvicting, writeJson } from './storage.js';
import { collapse } from './text-tools.js';

export const FORMS_KEY = 'vt_doriv_reviewer_forms_v1';
export const TAGS_KEY = 'vt_doriv_bookmark_tags_v1';
export const COMMENT_TAB_KEY = 'vt_doriv_comment_tab_v1';
const OBSOLETE_FOLDS_KEY = 'vt_doriv_comment_folds_v1';

export const REACTIONS = [
  { key: '', icon: 'dash-circle', chosen: 'dash-circle', label: 'No reaction' },
  { key: 'like', icon: 'hand-thumbs-up', chosen: 'hand-thumbs-up-fill', label: 'Like' },
  { key: 'love', icon: 'heart', chosen: 'heart-fill', label: 'Love' },
  { key: 'idea', icon: 'lightbulb', chosen: 'lightbulb-fill', label: 'Idea' },
  { key: 'reference', icon: 'link-45deg', chosen: 'link-45deg', label: 'Reference' },
  { key: 'unclear', icon: 'question-circle', chosen: 'question-circle-fill', label: 'Unclear' },
  { key: 'minor', icon: 'exclamation-triangle', chosen: 'exclamation-triangle-fill', label: 'Minor issue' },
  { key: 'major', icon: 'exclamation-octagon', chosen: 'exclamation-octagon-fill', label: 'Major issue' },
];

export const DEFAULT_TAGS = ['Topic', 'Motivation', 'Hypothesis', 'Key idea', 'Method', 'Results', 'Limitation', 'Contribution'];
export const MAX_TAG = 40;
export const DEFAULT_SECTION = 'General';
const UNTITLED_SET = 'Untitled reviewer form';
const UNNAMED_CHECKLIST = 'My review questions';

export const REVIEWER_QUESTION_INSTRUCTION = 'A reviewer’s question about the manuscript. Answer "yes" when the manuscript answers it well — what the question asks for is there and sound; "no" when it falls short; "unclear" when the text cannot settle it; "na" when it does not apply to this manuscript. A question that needs knowledge beyond the manuscript — originality, novelty, how it compares with other research — is "unclear", and the comment says what the manuscript itself claims. The comment is your answer to the question, in one sentence.';

const text = (value) => (typeof value === 'string' ? value : '');
const list = (value) => (Array.isArray(value) ? value : []);
const randomId = (prefix, now) => `${prefix}-${now}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`;
const stamp = (value, now) => (Number.isFinite(value) ? value : now);

// An unknown key reads as itself, and no reaction as nothing.
export function reactionLabel(key) {
  const k = text(key);
  if (k === '') return '';
  return REACTIONS.find((r) => r.key === k)?.label ?? k;
}

export const reactionOf = (key) => REACTIONS.find((r) => r.key === key) ?? null;

export const tagText = (value) => collapse(text(value).slice(0, MAX_TAG));

// The first of tags that differ only in case.
function distinctTags(tags) {
  const seen = new Set();
  const kept = [];
  for (const raw of list(tags)) {
    const tag = tagText(raw);
    const folded = tag.toLowerCase();
    if (tag === '' || seen.has(folded)) continue;
    seen.add(folded);
    kept.push(tag);
  }
  return kept;
}

export const sectionOf = (value) => text(value).trim() || DEFAULT_SECTION;

function normaliseBookmark(raw, now) {
  if (!isPlainObject(raw)) return null;
  const quote = collapse(raw.quote);
  if (quote === '') return null;
  return {
    id: text(raw.id) || randomId('bm', now),
    quote,
    page: Number.isFinite(raw.page) ? raw.page : null,
    tag: text(raw.tag).trim(),
    reaction: text(raw.reaction).trim(),
    comment: text(raw.comment),
    createdAt: stamp(raw.createdAt, now),
    updatedAt: stamp(raw.updatedAt, now),
  };
}

// A set as read keeps its blank questions, so that every answer and AI-check id keeps its
// question's place; saving drops them.
function readSet(raw, now) {
  const set = isPlainObject(raw) ? raw : {};
  const items = list(set.items).map((i) => ({ section: sectionOf(i?.section), question: text(i?.question).trim() }));
  return {
    id: text(set.id) || randomId('form', now),
    name: text(set.name).trim() || UNTITLED_SET,
    description: text(set.description).trim(),
    items: items.length > 0 ? items : [{ section: DEFAULT_SECTION, question: '' }],
  };
}

export function normaliseSet(raw, now = Date.now()) {
  const set = readSet(raw, now);
  const items = set.items.filter((i) => i.question !== '');
  return { ...set, items: items.length > 0 ? items : [{ section: DEFAULT_SECTION, question: '' }] };
}

// --- the question checklist of a set -------------------------------------------------------------

// Blank questions are skipped but counted, so the ids keep each question's place in the set.
export function questionChecklist(set) {
  const sections = [];
  list(set?.items).forEach((item, i) => {
    const question = text(item?.question).trim();
    if (question === '') return;
    const section = sectionOf(item?.section);
    if (sections.at(-1)?.section !== section) sections.push({ section, items: [] });
    sections.at(-1).items.push({
      item_id: `Q${i + 1}`, item_name: question, item_question: question, item_extraction_instruction: REVIEWER_QUESTION_INSTRUCTION,
    });
  });
  return { name: text(set?.name).trim() || UNNAMED_CHECKLIST, sections };
}

export const checklistSignature = (checklist) => JSON.stringify(checklist.sections.map((s) => [s.section, s.items.map((i) => i.item_question)]));

export const setSignature = (set) => checklistSignature(questionChecklist(set));

const withoutProgress = (result) => {
  const { progress, ...kept } = result;
  return kept;
};

// --- the stores --------------------------------------------------------------------------------

// onWrite(ok, key) hears of every write; the views use it to show what could not be kept.
export function createCommentStores({ storage = browserStorage(), now = Date.now } = {}) {
  const listeners = new Set();
  const told = (ok, key) => {
    for (const fn of listeners) fn(ok, key);
    return ok;
  };
  const write = (key, value) => told(writeJson(key, value, storage), key);

  // An entry of a per-manuscript store, or nothing for an empty key.
  function entryOf(key, pdfKey) {
    const ms = manuscriptKey(pdfKey);
    const all = readObject(key, storage);
    return { ms, all, entry: ms && isPlainObject(all[ms]) ? all[ms] : {} };
  }

  function commentsOf(pdfKey) {
    const { entry } = entryOf(NOTES_KEY, pdfKey);
    const at = now();
    return { notepad: text(entry.notepad), bookmarks: list(entry.bookmarks).map((b) => normaliseBookmark(b, at)).filter(Boolean) };
  }

  function putComments(pdfKey, change) {
    const { ms, all } = entryOf(NOTES_KEY, pdfKey);
    if (!ms) return false;
    all[ms] = change(commentsOf(pdfKey));
    return write(NOTES_KEY, all);
  }

  const setNotepad = (pdfKey, notepad) => putComments(pdfKey, (c) => ({ ...c, notepad: text(notepad) }));

  function addBookmark(pdfKey, { quote, page = null } = {}) {
    if (!manuscriptKey(pdfKey)) return null;
    const at = now();
    const bookmark = normaliseBookmark({ quote, page, createdAt: at, updatedAt: at }, at);
    if (!bookmark) return null;
    putComments(pdfKey, (c) => ({ ...c, bookmarks: [...c.bookmarks, bookmark] }));
    return bookmark;
  }

  function updateBookmark(pdfKey, id, fields = {}) {
    const change = {};
    for (const field of ['comment', 'tag', 'reaction']) {
      if (typeof fields[field] === 'string') change[field] = field === 'comment' ? fields[field] : fields[field].trim();
    }
    return putComments(pdfKey, (c) => ({
      ...c, bookmarks: c.bookmarks.map((b) => (b.id === id ? { ...b, ...change, updatedAt: now() } : b)),
    }));
  }

  const removeBookmark = (pdfKey, id) => putComments(pdfKey, (c) => ({ ...c, bookmarks: c.bookmarks.filter((b) => b.id !== id) }));

  const questionSets = () => list(readJson(FORMS_KEY, [], storage)).filter(isPlainObject).map((s) => readSet(s, now()));

  function saveSet(raw) {
    const set = normaliseSet(raw, now());
    const sets = questionSets();
    const at = sets.findIndex((s) => s.id === set.id);
    if (at >= 0) sets[at] = set;
    else sets.push(set);
    write(FORMS_KEY, sets);
    return set;
  }

  // The set goes with its answers (and its checks) in every manuscript.
  function deleteSet(id) {
    const ok = write(FORMS_KEY, questionSets().filter((s) => s.id !== id));
    for (const key of [ANSWERS_KEY, QUESTION_CHECKS_KEY]) {
      const all = readObject(key, storage);
      let changed = false;
      for (const entry of Object.values(all)) {
        if (isPlainObject(entry) && Object.hasOwn(entry, id)) {
          delete entry[id];
          changed = true;
        }
      }
      if (changed) writeJson(key, all, storage);
    }
    return ok;
  }

  function answersOf(pdfKey, setId) {
    const answers = entryOf(ANSWERS_KEY, pdfKey).entry[setId];
    if (!isPlainObject(answers)) return {};
    return Object.fromEntries(Object.entries(answers).filter(([, v]) => typeof v === 'string'));
  }

  function setAnswer(pdfKey, setId, index, answer) {
    const { ms, all, entry } = entryOf(ANSWERS_KEY, pdfKey);
    if (!ms) return false;
    all[ms] = { ...entry, [setId]: { ...answersOf(pdfKey, setId), [index]: text(answer) } };
    return write(ANSWERS_KEY, all);
  }

  function answeredSets(pdfKey) {
    return questionSets().map((set) => {
      const answers = answersOf(pdfKey, set.id);
      const items = set.items.map((item, i) => ({ ...item, answer: text(answers[i]).trim() })).filter((i) => i.answer !== '');
      return { name: set.name, items };
    }).filter((s) => s.items.length > 0);
  }

  function knownTags() {
    const stored = readJson(TAGS_KEY, null, storage);
    return isPlainObject(stored) && Array.isArray(stored.tags) ? distinctTags(stored.tags) : [...DEFAULT_TAGS];
  }

  const saveTags = (tags) => write(TAGS_KEY, { tags: distinctTags(tags) });

  function questionCheck(pdfKey, setId) {
    const result = entryOf(QUESTION_CHECKS_KEY, pdfKey).entry[setId];
    return isPlainObject(result) && Array.isArray(result.sections) ? withoutProgress(result) : null;
  }

  // Checks are derived: when the quota is full the oldest go first, never the one being kept.
  function saveQuestionCheck(pdfKey, setId, result) {
    const ms = manuscriptKey(pdfKey);
    if (!ms) return false;
    const all = readObject(QUESTION_CHECKS_KEY, storage);
    const flat = {};
    for (const [key, entry] of Object.entries(all)) {
      for (const [id, check] of Object.entries(isPlainObject(entry) ? entry : {})) flat[JSON.stringify([key, id])] = check;
    }
    const own = JSON.stringify([ms, setId]);
    flat[own] = withoutProgress(result);
    const pack = (entries) => {
      const nested = {};
      for (const [pair, check] of Object.entries(entries)) {
        const [key, id] = JSON.parse(pair);
        nested[key] = { ...nested[key], [id]: check };
      }
      return nested;
    };
    const ageOf = (check) => (Number.isFinite(check?.checkedAt) ? check.checkedAt : 0);
    return told(writeEvicting(QUESTION_CHECKS_KEY, flat, ageOf, storage, { keep: [own], pack }).ok, QUESTION_CHECKS_KEY);
  }

  // The AI-check material of the AI review: a set's check only while its questions are unchanged.
  function checkedSets(pdfKey, sets = questionSets()) {
    return list(sets).map((set) => {
      const result = questionCheck(pdfKey, set.id);
      if (!result || result.signature !== setSignature(set)) return null;
      const items = result.sections.flatMap((s) => list(s?.items)).map((i) => ({ question: i.question, status: i.status, comment: i.comment }));
      return items.length > 0 ? { name: set.name, items } : null;
    }).filter(Boolean);
  }

  const commentTab = () => (readJson(COMMENT_TAB_KEY, null, storage) === 'bookmarks' ? 'bookmarks' : 'notes');
  const setCommentTab = (tab) => writeJson(COMMENT_TAB_KEY, tab === 'bookmarks' ? 'bookmarks' : 'notes', storage);

  return {
    commentsOf, setNotepad, addBookmark, updateBookmark, removeBookmark,
    questionSets, saveSet, deleteSet, answersOf, setAnswer, answeredSets,
    knownTags, saveTags, questionCheck, saveQuestionCheck, checkedSets, commentTab, setCommentTab,
    removeObsolete: () => removeKey(OBSOLETE_FOLDS_KEY, storage),
    onWrite(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  };
}

// What the AI review takes of the reader's own material: the notes, bookmarks and answered sets
// (null when there are none), the reaction labels and the sets' current AI checks.
export function readerMaterial(stores, pdfKey, { commentsOn = true, questionsOn = true } = {}) {
  const { notepad, bookmarks } = commentsOn ? stores.commentsOf(pdfKey) : { notepad: '', bookmarks: [] };
  const forms = questionsOn ? stores.answeredSets(pdfKey) : [];
  const note = notepad.trim();
  const any = note !== '' || bookmarks.length > 0 || forms.length > 0;
  return {
    comments: any ? { notepad: note, bookmarks, forms } : null,
    reactionLabel,
    checked: questionsOn ? stores.checkedSets(pdfKey) : [],
  };
}

// The stores over the page's own storage.
export const commentStores = createCommentStores();

// The limits every count is held against: the typical journal limits, or the user's own. Only
// limits that differ from the typical one are stored, so a reset leaves nothing behind.
import { readObject, removeKey, writeJson } from './storage.js';

const LIMITS_KEY = 'vt_doriv_limits_v1';

export const groupNumber = (n) => Number(n).toLocaleString('en-US');
export const plural = (n, one, many = `${one}s`) => (n === 1 ? one : many);

const spec = (defaultLimit, countLabel, one, many, what, range, counted) => ({
  defaultLimit, countLabel, one, many, what, range, counted,
});

const TYPICAL_TAIL = 'is a typical limit for a research article: around what many journals allow. It is a guide, not a rule.';
const displayWhy = (noun) => (n) => `${groupNumber(n)} ${noun} ${TYPICAL_TAIL} Limits differ from journal to journal and by type of article; some journals count tables and figures together, and many accept more as supplementary material.`;

export const LIMIT_SPECS = {
  abstract: spec(300, 'Word count', 'word', 'words', 'the abstract', [100, 500, 10],
    'Counts the words of the abstract. Go back to read exactly the text that was counted.'),
  body: spec(3500, 'Word count', 'word', 'words', 'the article’s main text', [1000, 10000, 100],
    'Counts the words of the main text. Go back to read exactly the text that was counted, section by section.'),
  references: spec(60, 'Reference count', 'reference', 'references', 'references', [10, 150, 1],
    'Counts the entries in the reference list, each once, however often the text cites it.'),
  tables: spec(4, 'Table count', 'table', 'tables', 'tables', [1, 15, 1],
    'Counts the numbered tables, each once, however often the text mentions it.'),
  figures: spec(4, 'Figure count', 'figure', 'figures', 'figures', [1, 15, 1],
    'Counts the numbered figures, each once, however often the text mentions it.'),
  keywords: spec(6, 'Keyword count', 'keyword', 'keywords', 'keywords', [1, 12, 1],
    'Counts the keywords the manuscript lists under its Keywords label.'),
};

const WHY = {
  abstract: (n) => `${groupNumber(n)} words is a typical limit for the abstract of a research article: around what many journals allow. It is a guide, not a rule. Limits differ from journal to journal and by type of article; many journals ask for 250 words or fewer, and some set a different limit for a structured abstract.`,
  body: (n) => `${groupNumber(n)} words is a typical limit for the main text of a research article: around what many journals allow. It is a guide, not a rule. Limits differ widely from journal to journal and by type of article — short reports and letters allow far fewer words, and some journals set none — and journals differ in what they leave out of the count, such as tables, figure captions and references.`,
  references: (n) => `${groupNumber(n)} references ${TYPICAL_TAIL} Limits differ from journal to journal and by type of article — reviews often allow more references, short reports and letters fewer — and some journals set none.`,
  tables: displayWhy('tables'),
  figures: displayWhy('figures'),
  keywords: (n) => `${groupNumber(n)} keywords is a typical limit: many journals ask for three to six. It is a guide, not a rule; check the journal’s own instructions.`,
};

const isWhole = (value) => Number.isInteger(value) && value > 0;

function ownLimits() {
  const stored = readObject(LIMITS_KEY);
  return Object.fromEntries(Object.entries(stored)
    .filter(([key, value]) => key in LIMIT_SPECS && isWhole(value) && value !== LIMIT_SPECS[key].defaultLimit));
}

const listeners = new Set();

export function onLimitsChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

export const defaultLimit = (key) => LIMIT_SPECS[key]?.defaultLimit ?? null;

export function limitOf(key) {
  if (!(key in LIMIT_SPECS)) return null;
  return ownLimits()[key] ?? LIMIT_SPECS[key].defaultLimit;
}

export function setLimit(key, value) {
  if (!(key in LIMIT_SPECS)) return;
  const limit = isWhole(value) ? value : LIMIT_SPECS[key].defaultLimit;
  const own = ownLimits();
  if (limit === LIMIT_SPECS[key].defaultLimit) delete own[key];
  else own[key] = limit;
  if (Object.keys(own).length === 0) removeKey(LIMITS_KEY);
  else writeJson(LIMITS_KEY, own);
  for (const fn of [...listeners]) fn(key);
}

export const isOwnLimit = (key) => key in LIMIT_SPECS && limitOf(key) !== LIMIT_SPECS[key].defaultLimit;

export const countLabel = (key) => LIMIT_SPECS[key]?.countLabel ?? 'Count';

export const whyText = (key) => WHY[key]?.(LIMIT_SPECS[key].defaultLimit) ?? '';

export const nounOf = (key, value) => (LIMIT_SPECS[key] ? plural(value, LIMIT_SPECS[key].one, LIMIT_SPECS[key].many) : '');

// "{v} {noun} · {v − L} over {whose} limit of {L}" or "… · within {whose} limit of {L}".
function limitLine(key, value, limit, whose) {
  const head = `${groupNumber(value)} ${nounOf(key, value)}`;
  if (value > limit) return `${head} · ${groupNumber(value - limit)} over ${whose} limit of ${groupNumber(limit)}`;
  return `${head} · within ${whose} limit of ${groupNumber(limit)}`;
}

const isDefault = (key, limit) => limit === LIMIT_SPECS[key].defaultLimit;

// The sentences of the limit view and the panel's limit section.
export function limitSentence(key, value, limit = limitOf(key)) {
  if (!(key in LIMIT_SPECS)) return '';
  return limitLine(key, Number(value) || 0, limit, isDefault(key, limit) ? 'the usual' : 'your');
}

// The tile's own wording, kept for the pane's header.
export function tileLimitText(key, value) {
  if (!(key in LIMIT_SPECS)) return '';
  const limit = limitOf(key);
  return limitLine(key, Number(value) || 0, limit, isDefault(key, limit) ? 'the' : 'your');
}

// The stored AI reviews, one per manuscript, and the sources the reader switched off for each.
// Reviews are derived data: when the origin's quota is full the oldest make room for a new one.
import { forgetEntry, manuscriptKey } from './forget-registry.js';
import { browserStorage, isPlainObject, readJson, readObject, removeKey, writeEvicting, writeJson } from './storage.js';

export const REVIEW_STORE = 'vt_doriv_ai_review_v1';
const EXCLUDED_PREFIX = 'vtl.aiReview.excluded:';

// The parts of a review, in the order they are written and shown.
export const REVIEW_PARTS = [
  { key: 'strengths', label: 'Strengths', one: 'strength', many: 'strengths', icon: 'hand-thumbs-up', point: 'Strength' },
  { key: 'major', label: 'Major comments', one: 'major comment', many: 'major comments', icon: 'exclamation-triangle', point: 'Major comment' },
  { key: 'minor', label: 'Minor comments', one: 'minor comment', many: 'minor comments', icon: 'pencil', point: 'Minor comment' },
];

const isRecord = (r) => isPlainObject(r) && isPlainObject(r.review);
const ageOf = (record) => Date.parse(record?.at) || 0;

// The stored {at, review} of the manuscript, or null.
export function loadReview(pdfKey, storage = browserStorage()) {
  const key = manuscriptKey(pdfKey);
  const record = key ? readObject(REVIEW_STORE, storage)[key] : null;
  return isRecord(record) ? record : null;
}

// Stores the manuscript's review in place of its last one; answers whether it was kept.
export function saveReview(pdfKey, record, storage = browserStorage()) {
  const key = manuscriptKey(pdfKey);
  if (!key) return false;
  const all = { ...readObject(REVIEW_STORE, storage), [key]: record };
  return writeEvicting(REVIEW_STORE, all, ageOf, storage, { keep: [key] }).ok;
}

export const excludedKey = (pdfKey) => `${EXCLUDED_PREFIX}${manuscriptKey(pdfKey)}`;

export function loadExcluded(pdfKey, storage = browserStorage()) {
  const ids = manuscriptKey(pdfKey) ? readJson(excludedKey(pdfKey), [], storage) : [];
  return new Set(Array.isArray(ids) ? ids.filter((id) => typeof id === 'string') : []);
}

export function saveExcluded(pdfKey, ids, storage = browserStorage()) {
  return manuscriptKey(pdfKey) ? writeJson(excludedKey(pdfKey), [...ids], storage) : false;
}

// Forgetting a manuscript drops its review and its choice of sources.
export function forgetReview(pdfKey, storage = browserStorage()) {
  forgetEntry(REVIEW_STORE, { storage })(pdfKey);
  if (manuscriptKey(pdfKey)) removeKey(excludedKey(pdfKey), storage);
}

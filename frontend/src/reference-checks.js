// What the front end keeps of a reference's registry check, and what it reads from it: the
// outcome, the matched registry record and the meter of the References tile.
import { isPlainObject } from './storage.js';

export const REFERENCE_STORE_VERSION = 3;
const AUTHORS_KEPT = 60;
const KEPT_FIELDS = (f) => isPlainObject(f) && f.status !== 'match' && f.status !== 'inconclusive';

// What a request that failed stands for.
export const UNAVAILABLE_CHECK = Object.freeze({ status: 'unavailable', retraction: 'unavailable', details: 'inconclusive', fields: [] });

const textOrNull = (v) => (typeof v === 'string' && v !== '' ? v : null);

function cutRecord(record) {
  if (!isPlainObject(record)) return null;
  return {
    title: typeof record.title === 'string' ? record.title : '',
    authors: Array.isArray(record.authors) ? record.authors.filter((a) => typeof a === 'string').slice(0, AUTHORS_KEPT) : [],
    journal: typeof record.journal === 'string' ? record.journal : '',
    year: Number.isInteger(record.year) ? record.year : null,
    doi: textOrNull(record.doi),
    url: typeof record.url === 'string' ? record.url : '',
  };
}

// The answer of check_reference cut down to what is stored, with the citation text it was asked
// with, so that a list read differently later does not inherit another entry's check.
export function storedCheck(answer, citation) {
  const a = isPlainObject(answer) ? answer : UNAVAILABLE_CHECK;
  const out = {
    status: typeof a.status === 'string' ? a.status : 'unavailable',
    crossrefCheck: a.crossrefCheck ?? null,
    openalexCheck: a.openalexCheck ?? null,
    details: a.details ?? 'inconclusive',
    retraction: a.retraction ?? 'unavailable',
    doi: textOrNull(a.doi),
    retractionDoi: textOrNull(a.retractionDoi),
    crossref: cutRecord(a.crossref),
    openalex: cutRecord(a.openalex),
    fields: Array.isArray(a.fields) ? a.fields.filter(KEPT_FIELDS) : [],
  };
  if (typeof citation === 'string') out.citation = citation;
  return out;
}

const cleanField = (v) => (typeof v === 'string' ? v.trim() : '');

// The reference as sent: authors, title and detail, trimmed, empty ones dropped, joined by ". ".
export const citationText = (ref) => [ref?.authors, ref?.title, ref?.detail].map(cleanField).filter(Boolean).join('. ');

// The stored check of a list entry: one asked with another citation text belongs to another
// reading of the list and counts as missing; one stored without its text stays.
export function checkOf(record, ref) {
  const check = record?.results?.[ref?.number];
  if (!isPlainObject(check)) return null;
  if (typeof check.citation === 'string' && check.citation !== citationText(ref)) return null;
  return check;
}

export function referenceOutcome(check) {
  if (!isPlainObject(check)) return null;
  if (check.retraction === 'retracted') return 'retracted';
  if (check.status === 'not_found') return 'notfound';
  if (check.status === 'unavailable') return 'unavailable';
  if (check.details === 'mismatch' || check.details === 'minor_difference') return 'details';
  return 'verified';
}

const usable = (record, check) => isPlainObject(record) && (check == null || check === 'found');

export function matchedRecord(check) {
  if (!isPlainObject(check) || check.status !== 'verified') return null;
  if (usable(check.crossref, check.crossrefCheck)) return check.crossref;
  if (usable(check.openalex, check.openalexCheck)) return check.openalex;
  return null;
}

// The meter over the list's entries and their stored checks.
export function referenceMeter(refs, record) {
  const m = { checked: 0, clean: 0, attention: 0, critical: 0, unavailable: 0, n: 0, found: 0, retracted: 0 };
  for (const ref of Array.isArray(refs) ? refs : []) {
    const check = checkOf(record, ref);
    const outcome = referenceOutcome(check);
    if (!outcome) continue;
    if (check.status !== 'unavailable') m.n += 1;
    if (check.status === 'verified') m.found += 1;
    if (check.retraction === 'retracted') m.retracted += 1;
    if (outcome === 'unavailable') {
      m.unavailable += 1;
      continue;
    }
    m.checked += 1;
    if (outcome === 'retracted' || outcome === 'notfound') m.critical += 1;
    else if (outcome === 'verified' && Number(ref.cited) > 0) m.clean += 1;
    else m.attention += 1;
  }
  m.text = m.n === 0 ? 'Not checked in Crossref yet'
    : `${m.found} of ${m.n} found in Crossref or OpenAlex${m.retracted > 0 ? ` · ${m.retracted} retracted` : ''}`;
  return m;
}

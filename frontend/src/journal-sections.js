// The journal's own sections: statements a manuscript prints apart from its abstract and main text
// (highlights, key points …) that a journal may count in one of them. The choice is kept per
// section name, for every manuscript.
import { readObject, removeKey, writeJson } from './storage.js';

const SECTIONS_KEY = 'vt_doriv_journal_sections_v1';
const PLACES = new Set(['abstract', 'body']);
const LEAD_WORDS = 12;
const LEAD_CHARS = 20;

export const normaliseSectionName = (name) => String(name ?? '').toLowerCase()
  .replace(/[^\p{L}\p{N}]+/gu, ' ').trim();

const squeezed = (text) => String(text ?? '').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, '');

const wordsOf = (text) => String(text ?? '').split(/\s+/).filter(Boolean);

const NUMBERED_HEAD = /^\s*(?:\d{1,2}(?:\.\d+)*\.?|[IVX]{1,5}\.)\s+/;

function choices() {
  const stored = readObject(SECTIONS_KEY);
  return Object.fromEntries(Object.entries(stored).filter(([, where]) => PLACES.has(where)));
}

const listeners = new Set();

export function onJournalSectionsChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

export function countedIn(name) {
  return choices()[normaliseSectionName(name)] ?? 'none';
}

export function setCountedIn(name, where) {
  const key = normaliseSectionName(name);
  if (!key) return;
  const all = choices();
  if (PLACES.has(where)) all[key] = where;
  else delete all[key];
  if (Object.keys(all).length === 0) removeKey(SECTIONS_KEY);
  else writeJson(SECTIONS_KEY, all);
  for (const fn of [...listeners]) fn(key);
}

function candidates(article) {
  const front = (Array.isArray(article?.frontMatter) ? article.frontMatter : [])
    .filter((block) => !block?.figure && normaliseSectionName(block?.head) !== 'article information')
    .map((block) => {
      const paragraphs = Array.isArray(block.paragraphs) && block.paragraphs.length > 0 ? block.paragraphs : block.items;
      return { head: block.head, text: (Array.isArray(paragraphs) ? paragraphs : []).join('\n\n') };
    });
  const sections = (Array.isArray(article?.sections) ? article.sections : [])
    .map((s) => ({ head: s?.head, text: (Array.isArray(s?.paragraphs) ? s.paragraphs : []).join('\n\n'), section: true }));
  return [...front, ...sections];
}

// The journal sections a manuscript prints: blocks whose text neither count holds.
export function journalSectionsOf(article, counts) {
  const counted = squeezed(`${counts?.abstractText ?? ''} ${counts?.bodyText ?? ''}`);
  const isCounted = (text) => {
    const lead = squeezed(wordsOf(text).slice(0, LEAD_WORDS).join(' '));
    return lead.length >= LEAD_CHARS && counted.includes(lead);
  };
  const found = [];
  const seen = new Set();
  for (const { head, text, section } of candidates(article)) {
    if (section && isCounted(text)) break;
    const heading = String(head ?? '').trim();
    if (section && /abstract:?$/i.test(heading)) continue;
    const name = heading.replace(NUMBERED_HEAD, '').replace(/:$/, '').trim();
    const key = normaliseSectionName(name);
    if (!key || !text.trim() || seen.has(key) || isCounted(text)) continue;
    seen.add(key);
    found.push({ name, key, text, words: wordsOf(text).length });
  }
  return found;
}

// The counts with the words of the journal's sections added where the user counts them.
export function withJournalSections(counts, article) {
  if (!counts) return counts ?? null;
  const chosen = choices();
  if (Object.keys(chosen).length === 0) return counts;
  const sections = journalSectionsOf(article, counts);
  const abstract = sections.filter((s) => chosen[s.key] === 'abstract');
  const body = sections.filter((s) => chosen[s.key] === 'body');
  if (abstract.length === 0 && body.length === 0) return counts;
  const sum = (list) => list.reduce((n, s) => n + s.words, 0);
  const out = { ...counts, journalSections: { abstract, body } };
  if (typeof counts.abstractWords === 'number') out.abstractWords = counts.abstractWords + sum(abstract);
  if (typeof counts.bodyWords === 'number') out.bodyWords = counts.bodyWords + sum(body);
  return out;
}

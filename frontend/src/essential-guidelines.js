// Essential guidelines: every manuscript checked against the three EASE checklists, section by
// section with the checklist engine; four items are settled or corrected by fixed rules.
import { checkGuides, startProgress } from './checklist-engine.js';
import EASE from './ease-data.js';
import { guidelineEntry, openSheet } from './guide-detail.js';
import { resultSummary } from './guideline-tally.js';
import { html, setHtml } from './html.js';
import { collapse } from './text-tools.js';

const FIGURE_MENTION = /\b(?:table|figure|fig\.)\s*(?:[A-Z]?\d|[IVX]+\b)/i;
const LITERATURE_CITATION = /\[\d+(?:\s*[,–—-]\s*\d+)*\]|\(\s*[A-Z][\w’'-]+(?:\s+(?:et\s+al\.?|and\s+[A-Z][\w’'-]+))?\s*,?\s+(?:19|20)\d{2}[a-z]?\s*\)/;
const ABBREVIATION = /\b([A-Z][A-Z0-9]{1,7})\b/g;
const KNOWN_ABBREVIATIONS = new Set(['DNA', 'RNA', 'HIV', 'AIDS', 'USA', 'UK', 'US', 'EU', 'WHO', 'CO2', 'BMI', 'SD', 'SE',
  'CI', 'MRI', 'CT', 'PCR', 'ECG', 'EEG', 'ICU', 'NHS', 'ID', 'IQ', 'PDF', 'DOI', 'HTML', 'JSON', 'NA']);
const NUMBER = /\d+(?:[.,]\d+)?/g;
// Heads may carry their section number ("3. Results").
const RESULTS_HEAD = /^(?:\d+(?:\.\d+)*\.?\s+)?(?:results?|findings)\b/i;
const AFTER_RESULTS_HEAD = /^(?:\d+(?:\.\d+)*\.?\s+)?(?:discussion|conclusion|references|acknowledg|funding|competing|declaration|supplement)/i;
const SNIPPET_BEFORE = 40;
const SNIPPET_AFTER = 60;

const ABSTRACT_RULES = [
  { id: 'AB2', test: FIGURE_MENTION, hit: 'The abstract refers to a table or figure.', clean: 'The abstract contains no references to tables or figures.' },
  { id: 'AB3', test: LITERATURE_CITATION, hit: 'The abstract contains a literature citation.', clean: 'The abstract contains no literature citations.' },
];

const AB6_MET = 'Every abbreviation in the abstract is defined where it is first used.';
const D1_MET = 'The figures this rests on are all reported in the Results, so the Discussion is restating them rather than presenting new ones.';

const sectionCount = EASE.reduce((n, r) => n + r.Checklist.length, 0);

function settleAbstractItems(items, abstract) {
  for (const rule of ABSTRACT_RULES) {
    const item = items.find((i) => i.item_id === rule.id);
    if (!item) continue;
    const m = rule.test.exec(abstract);
    if (!m) {
      Object.assign(item, { status: 'yes', comment: rule.clean, evidence: '', where: '' });
      continue;
    }
    const snippet = abstract.slice(Math.max(0, m.index - SNIPPET_BEFORE), m.index + m[0].length + SNIPPET_AFTER);
    Object.assign(item, { status: 'no', comment: rule.hit, evidence: collapse(snippet), where: 'Abstract' });
  }
}

function hasUndefinedAbbreviation(abstract) {
  const seen = new Set([...abstract.matchAll(ABBREVIATION)].map((m) => m[1]));
  return [...seen].some((a) => !KNOWN_ABBREVIATIONS.has(a) && !abstract.includes(`(${a})`));
}

function resultsText(sections) {
  const list = Array.isArray(sections) ? sections : [];
  const start = list.findIndex((s) => RESULTS_HEAD.test(String(s?.head ?? '').trim()));
  if (start < 0) return '';
  const rest = list.slice(start + 1).findIndex((s) => AFTER_RESULTS_HEAD.test(String(s?.head ?? '').trim()));
  const end = rest < 0 ? list.length : start + 1 + rest;
  return list.slice(start, end).flatMap((s) => s.paragraphs ?? []).join('\n');
}

const rests = (item, status, comment) => Object.assign(item, { status, comment, evidence: '', where: '' });

function correctItems(items, ctx, abstract) {
  const ab6 = items.find((i) => i.item_id === 'AB6' && i.status === 'no');
  if (ab6 && abstract !== '' && !hasUndefinedAbbreviation(abstract)) rests(ab6, 'yes', AB6_MET);
  const d1 = items.find((i) => i.item_id === 'D1' && i.status === 'no');
  if (!d1) return;
  const numbers = d1.evidence.match(NUMBER) ?? [];
  const results = resultsText(ctx?.article?.sections);
  if (numbers.length > 0 && results !== '' && numbers.every((n) => results.includes(n))) rests(d1, 'yes', D1_MET);
}

const emptyResult = () => ({
  guides: EASE.map((r) => ({
    id: r.id,
    name: r.Name,
    url: r.references?.primary?.url ?? '',
    sections: r.Checklist.map((s) => ({ section: s.section, total: s.items.length, items: null })),
  })),
});

const PLAN = EASE.map((record) => ({ record, sections: record.Checklist }));

function run(ctx, options = {}) {
  const result = emptyResult();
  startProgress(result, sectionCount);
  options.onUpdate?.(structuredClone(result));
  const abstract = String(ctx?.counts?.abstractText ?? '').trim();
  return checkGuides(ctx, PLAN, result, {
    ...options,
    settle(items) {
      if (abstract !== '') settleAbstractItems(items, abstract);
      correctItems(items, ctx, abstract);
    },
  });
}

const sectionsOf = (result) => (Array.isArray(result?.guides) ? result.guides.flatMap((g) => g.sections ?? []) : []);

function issues(result) {
  return sectionsOf(result).flatMap((s) => (s.items ?? []).filter((i) => i.status === 'no').map((i) => `${s.section}: ${i.question}`));
}

function checked(result) {
  const names = (result?.guides ?? []).map((g) => g.name).join(', ').toLowerCase();
  return `Checked against EASE: ${names || 'the essentials'}`;
}

const scope = () => EASE.map((r) => ({
  name: r.Name, sub: r.LongName, count: r.Checklist.reduce((n, s) => n + s.items.length, 0),
}));

const ABOUT_NOTE = 'What every research manuscript needs, whatever its design or field: the abstract page, the IMRaD structure, and the declarations. From the EASE Guidelines for Authors and Translators of Scientific Articles, which are free, updated annually and published in more than twenty languages.';
const BACK_LABEL = 'Essential guidelines';

// The guideline browser's list: one entry per EASE record; a named one opens at once.
function buildAbout(body, helpers, result, guide) {
  setHtml(body, html`<p class="ga-note">${ABOUT_NOTE}</p>`);
  const open = (record) => openSheet(body, record, { backLabel: BACK_LABEL });
  for (const record of EASE) {
    const count = record.Checklist.reduce((n, s) => n + s.items.length, 0);
    body.append(guidelineEntry({ name: record.Name, sub: record.LongName, count, onOpen: () => open(record) }));
  }
  const wanted = typeof guide === 'string' ? guide.toLowerCase() : null;
  const named = wanted ? EASE.find((r) => r.Name.toLowerCase() === wanted) : null;
  if (named) open(named);
}

export const essentialGuidelines = {
  id: 'essential-guidelines', label: 'Essential guidelines', shortLabel: 'Essential', kicker: 'EASE',
  facet: 'Guidelines', kind: 'async', group: 'guidelines', manual: true, default: true,
  tagline: 'What every manuscript needs',
  description: 'Evaluates the manuscript against the published EASE checklist (title, IMRaD, declarations). Uses the local model.',
  cardNote: 'What every manuscript needs: its abstract page, structure and declarations',
  intro: 'What every research manuscript needs, whatever its field or design: checked item by item against the three EASE checklists.',
  checked,
  scope,
  run,
  summary: resultSummary,
  issues,
  about: { title: 'Essential guidelines', build: buildAbout },
};

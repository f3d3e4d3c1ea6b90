// Matched and Statistics guidelines: each finds the guidelines of its container that the
// manuscript fits, then checks it against every section of each with the checklist engine.
import { checkGuides, startProgress } from './checklist-engine.js';
import { containerRecords, itemCount, loadCatalogue } from './guideline-catalogue.js';
import { match } from './guideline-matcher.js';
import { guidelineEntry, openSheet } from './guide-detail.js';
import { resultSummary } from './guideline-tally.js';
import { appendHtml, html, setHtml } from './html.js';

const list = (value) => (Array.isArray(value) ? value : []);
const sectionsWithItems = (record) => list(record?.Checklist).filter((s) => list(s?.items).length > 0);

function guideOf(record) {
  return {
    id: record.id,
    name: record.Name,
    url: record.references?.primary?.url ?? '',
    matchReason: record.matchReason ?? '',
    primary: record.primary === true,
    sections: sectionsWithItems(record).map((s) => ({ section: s.section, total: s.items.length, items: null })),
  };
}

const runOf = (statistics) => async (ctx, options = {}) => {
  const { onUpdate = () => {}, signal = {} } = options;
  const records = containerRecords(await loadCatalogue(), { statistics });
  const started = Date.now();
  onUpdate({ guides: [], progress: { matching: true, started, done: 0, total: 0 } });
  const matched = await match(ctx, records);
  if (signal.aborted) return { guides: [] };
  const result = { guides: matched.map(guideOf) };
  if (result.guides.length === 0) return result;
  const plan = matched.map((record) => ({ record, sections: sectionsWithItems(record) }));
  startProgress(result, plan.reduce((n, p) => n + p.sections.length, 0));
  result.progress.started = started;
  onUpdate(structuredClone(result));
  return checkGuides(ctx, plan, result, options);
};

function issues(result) {
  return list(result?.guides).flatMap((g) => list(g?.sections).flatMap((s) => list(s?.items)
    .filter((i) => i?.status === 'no').map((i) => `${g.name} · ${s.section}: ${i.question}`)));
}

const checkedOf = (matchedText, noneText) => (result) => {
  const names = list(result?.guides).map((g) => g?.name).filter(Boolean).join(', ');
  return names ? `${matchedText}: ${names}` : noneText;
};

const heading = (text) => html`<h4 class="ga-head">${text}</h4>`;

// The container's guidelines: those matched to this manuscript first, then the rest in
// catalogue order; each entry opens its sheet, and a named guideline opens at once.
const buildAboutOf = (statistics, about) => async (body, helpers, result, guide) => {
  const records = containerRecords(await loadCatalogue(), { statistics });
  const byId = new Map(records.map((r) => [r.id, r]));
  const matched = list(result?.guides).filter((g) => byId.has(g?.id));
  const open = (record) => openSheet(body, record, { backLabel: about.title });
  const entry = (record, fields) => guidelineEntry({ count: itemCount(record), onOpen: () => open(record), ...fields });
  setHtml(body, html`<p class="ga-note">${about.note}</p>`);
  if (matched.length > 0) {
    appendHtml(body, heading(`Matched this manuscript (${matched.length})`));
    for (const g of matched) {
      const record = byId.get(g.id);
      body.append(entry(record, { name: g.name, sub: g.matchReason || record.LongName, matched: true }));
    }
  }
  const rest = records.filter((r) => !matched.some((g) => g.id === r.id));
  appendHtml(body, heading(`${matched.length > 0 ? 'Also in this container' : 'In this container'} (${rest.length})`));
  for (const record of rest) body.append(entry(record, { name: record.Name, sub: record.LongName }));
  const wanted = typeof guide === 'string' ? guide.toLowerCase() : null;
  const named = wanted ? records.find((r) => r.id === wanted || r.Name.toLowerCase() === wanted) : null;
  if (named) open(named);
};

function guidelineCheck({ statistics, about, checked, ...fields }) {
  return {
    kind: 'async', group: 'guidelines', manual: true,
    ...fields,
    checked: checkedOf(...checked),
    run: runOf(statistics),
    summary: resultSummary,
    issues,
    about: { title: about.title, build: buildAboutOf(statistics, about) },
  };
}

export const matchedGuidelines = guidelineCheck({
  id: 'matched-guidelines', label: 'Matched guidelines', shortLabel: 'Matched', statistics: false,
  description: 'Automatically matches the reporting guidelines this manuscript fits (from a 60-guideline catalog), then checks it against them. Uses the local model.',
  cardNote: 'The reporting guidelines for this study’s design, such as CONSORT for a trial',
  intro: 'The reporting guidelines written for this kind of study — CONSORT for a randomised trial, STROBE for an observational study, PRISMA for a review. The model finds the ones that fit, then checks against each, item by item.',
  checked: ['Checked against the guidelines this study fits', 'No reporting guideline fits this study'],
  about: {
    title: 'Matched guidelines',
    note: 'Community reporting guidelines for study designs and disciplines. Vantorel matches the ones this manuscript fits, then checks it against each. Statistical reporting guidelines live in their own container.',
  },
});

export const statisticsGuidelines = guidelineCheck({
  id: 'statistics-guidelines', label: 'Statistics guidelines', shortLabel: 'Statistics', statistics: true,
  description: 'Matches the statistical reporting guidelines this manuscript fits (SAMPL, the ASA statement on p-values, APA and AHA statistics guides, and others), then checks it against them. Uses the local model.',
  cardNote: 'How the statistics are reported, against guidelines such as SAMPL',
  intro: 'How the statistics are reported: tests named, estimates given with their uncertainty, p-values read properly. The model finds the statistical guidelines that fit, such as SAMPL, then checks against each.',
  checked: ['Checked how the statistics are reported', 'No statistical guideline fits this study'],
  about: {
    title: 'Statistics guidelines',
    note: 'Guidelines about how statistics are reported — tests named, estimates given with their uncertainty, p-values interpreted properly. Separate from the design and discipline guidelines because it is a different question about the same manuscript.',
  },
});

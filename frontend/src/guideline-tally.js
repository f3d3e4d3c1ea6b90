// What the guideline views say about a guideline result: the outcome of each status, the tally
// of a guideline or a whole result, its sentence and headline, and the state of a check.
import { timeLeft } from './checklist-engine.js';

export const OUTCOMES = {
  yes: { icon: 'check-circle-fill', cls: 'st-yes', label: 'Met', facet: 'Met', sentence: 'met', tone: 'yes' },
  no: { icon: 'x-circle-fill', cls: 'st-no', label: 'Not met', facet: 'Not met', sentence: 'not met', tone: 'no' },
  unclear: { icon: 'question-circle-fill', cls: 'st-unclear', label: 'Unclear', facet: 'Unclear', sentence: 'unclear', tone: 'unclear' },
  na: { icon: 'dash-circle-fill', cls: 'st-na', label: 'N/A', facet: 'N/A', sentence: 'not applicable', tone: 'muted' },
};

// Facets, stat buttons and sentences run in this order.
export const OUTCOME_ORDER = ['no', 'unclear', 'yes', 'na'];
// Bars and rings run in this order.
export const BAR_ORDER = ['yes', 'unclear', 'no', 'na'];

export const outcomeOf = (status) => (Object.hasOwn(OUTCOMES, status) ? status : 'unclear');

export const plural = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

const list = (value) => (Array.isArray(value) ? value : []);

export const emptyTally = () => ({ yes: 0, unclear: 0, no: 0, na: 0, pending: 0 });

export const isChecked = (section) => Array.isArray(section?.items);

function addSection(tally, section) {
  if (!isChecked(section)) {
    tally.pending += Number(section?.total) || 0;
    return tally;
  }
  for (const item of section.items) tally[outcomeOf(item?.status)] += 1;
  return tally;
}

export const tallySections = (sections, tally = emptyTally()) => list(sections).reduce(addSection, tally);

export const tallyGuide = (guide, tally = emptyTally()) => tallySections(guide?.sections, tally);

export const tallyResult = (result) => list(result?.guides).reduce((t, g) => tallyGuide(g, t), emptyTally());

export const tallyTotal = (t) => t.yes + t.unclear + t.no + t.na + t.pending;

export const judgedOf = (t) => tallyTotal(t) - t.pending;

export function percentOf(t) {
  const total = tallyTotal(t);
  return total > 0 ? Math.round((judgedOf(t) / total) * 100) : 0;
}

// {text, tone}; the brief form leaves out what is met and what does not apply.
export function tallySentence(t, { brief = false } = {}) {
  if (t.no === 0 && t.unclear === 0 && t.yes > 0) {
    const all = `All ${plural(t.yes, 'item')} met`;
    return { text: !brief && t.na > 0 ? `${all} · ${t.na} not applicable` : all, tone: 'ok' };
  }
  const keys = brief ? ['no', 'unclear'] : OUTCOME_ORDER;
  const parts = keys.filter((k) => t[k] > 0).map((k) => `${t[k]} ${OUTCOMES[k].sentence}`);
  const tone = t.no > 0 ? 'warn' : t.unclear > 0 ? 'info' : 'ok';
  return { text: parts.length > 0 ? parts.join(' · ') : 'No items judged', tone };
}

// {figure, unit}.
export function tallyHeadline(t) {
  if (t.no > 0) return { figure: String(t.no), unit: 'not met' };
  if (t.unclear > 0) return { figure: String(t.unclear), unit: 'unclear' };
  return { figure: 'All met', unit: '' };
}

export function checkState(result, running = false) {
  const progress = result?.progress;
  if (progress?.matching) return 'matching';
  if (progress || (running && !result)) return 'running';
  const guides = result?.guides;
  if (Array.isArray(guides) && guides.length === 0) return 'none';
  if (list(guides).some((g) => list(g?.sections).some((s) => !isChecked(s)))) return 'partial';
  if (list(guides).length > 0) return 'done';
  return 'idle';
}

// The chip of a guideline result: how far it got, else what is not met.
export function resultSummary(result) {
  const guides = list(result?.guides);
  if (guides.length === 0) return { text: 'no matches', tone: 'muted' };
  const sections = guides.flatMap((g) => list(g?.sections));
  const done = sections.filter(isChecked).length;
  if (done < sections.length) return { text: `${done}/${sections.length} sections`, tone: 'info' };
  const unmet = sections.flatMap((s) => s.items).filter((i) => i?.status === 'no').length;
  return unmet > 0 ? { text: `${unmet} not met`, tone: 'warn' } : { text: 'all met', tone: 'ok' };
}

export const isFinished = (state) => state === 'done' || state === 'partial' || state === 'none';

export function kickerOf(plugin, result) {
  if (plugin?.kicker) return plugin.kicker;
  return list(result?.guides).map((g) => g?.name).filter(Boolean).join(' · ');
}

export const CHECK_ICONS = {
  'essential-guidelines': 'clipboard-check',
  'matched-guidelines': 'journals',
  'statistics-guidelines': 'bar-chart-line',
};

export const checkIcon = (plugin) => CHECK_ICONS[plugin?.id] ?? 'clipboard-check';

export const shortLabelOf = (plugin) => plugin?.shortLabel ?? plugin?.label ?? '';

// "{judged} of {n} items · {time left}".
export function progressLine(t, progress, now = Date.now()) {
  return `${judgedOf(t)} of ${plural(tallyTotal(t), 'item')} · ${timeLeft(progress, now)}`;
}

// Each segment's share of the total (out of 100), after the shares before it.
export function ringSegments(t) {
  const total = tallyTotal(t);
  let before = 0;
  return BAR_ORDER.map((key) => {
    const share = total > 0 ? (t[key] / total) * 100 : 0;
    const segment = { key, share, before };
    before += share;
    return segment;
  });
}

// A plugin's page in Customize: what it is, where it runs, what it sends and when it starts, with
// the switch that includes it and, for a check, whether it runs by itself. Also where a plugin
// runs, which the Customize list shows on every row.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';

export const FACET_ICONS = {
  'Article counts': 'grid-3x3-gap',
  Guidelines: 'clipboard-check',
  Reading: 'journal-text',
  Research: 'search',
  'Your review': 'pencil',
};

export const FACET_TONES = {
  'Article counts': '',
  Guidelines: 'tone-green',
  Reading: 'tone-teal',
  Research: 'tone-gold',
  'Your review': 'tone-berry',
};

const PLUGIN_ICONS = {
  'tile-authors': 'people', 'tile-affiliations': 'buildings', 'tile-abstract': 'file-earmark-text',
  'tile-body': 'journal-text', 'tile-references': 'list-ul', 'tile-keywords': 'tag', 'tile-tables': 'table',
  'tile-figures': 'image', 'essential-guidelines': 'clipboard-check', 'matched-guidelines': 'journals',
  'statistics-guidelines': 'bar-chart-line', 'formatted-article': 'journal-text', 'journal-styles': 'palette',
  toc: 'list-ul', numbers: 'calculator', 'similar-publications': 'journals', chat: 'chat-dots',
  comments: 'pencil-square', questions: 'card-checklist', 'ai-review': 'stars', 'feedback-report': 'file-earmark-text',
};

export const pluginIcon = (p) => PLUGIN_ICONS[p.id] ?? FACET_ICONS[p.facet] ?? 'sliders';

const MODEL_PLUGINS = new Set(['chat', 'ai-review', 'journal-styles']);

// The look-up that runs with a plugin (a tile's registry check), if any.
const lookupOf = (p, plugins) => plugins.find((q) => q.kind === 'lookup' && q.withParent && q.parent === p.id) ?? null;

const isOnline = (p, plugins) => Boolean(lookupOf(p, plugins) || p.shares);

export function whereOf(p, plugins) {
  if (isOnline(p, plugins)) return { label: 'Online look-up', short: 'Online', icon: 'globe' };
  if (p.manual || MODEL_PLUGINS.has(p.id)) return { label: 'AI model on this computer', short: 'AI model', icon: 'stars' };
  return { label: 'On this computer', short: 'On this computer', icon: 'laptop' };
}

const nameOf = (p) => p.shortLabel ?? p.label;

export function nameMarkup(p) {
  return html`${nameOf(p)}${p.kicker ? html` <span class="checks-kicker">${p.kicker}</span>` : ''}`;
}

// The switch that adds or removes a plugin; data-cd names the control for keeping the focus.
export function switchMarkup(p, included) {
  const verb = included ? 'Remove' : 'Add';
  return html`<button type="button" class="checks-switch" data-cd="switch" aria-pressed="${String(included)}"
aria-label="${verb} ${nameOf(p)}" data-tip="${included ? 'Included — click to remove' : 'Not included — click to add'}">${verb}</button>`;
}

const fact = (term, value) => html`<div class="cd-fact"><dt>${term}</dt><dd>${value}</dd></div>`;

// container: the element the page fills; rules: isEnabled and isAutoRun.
export function drawCheckDetail(container, p, { plugins, rules, onBack, onSwitch, onAutoRun }) {
  const included = rules.isEnabled(p.id);
  const lookup = lookupOf(p, plugins);
  const where = whereOf(p, plugins);
  const selfRunning = p.kind === 'async' || p.kind === 'lookup';
  const startsOf = selfRunning ? p : lookup;
  const shares = (lookup ?? p).shares ?? [];
  setHtml(container, html`<button type="button" class="btn--quiet btn-sm cd-back" data-cd="back"
data-tip="Back to ${p.facet} (Esc)" aria-label="Back to ${p.facet}">${icon('chevron-left')} ${p.facet}</button>
<header class="cd-head ${FACET_TONES[p.facet] ?? ''}">
<span class="cd-icon">${icon(pluginIcon(p))}</span>
<div class="cd-title"><h3 class="cd-name">${nameMarkup(p)}</h3><span class="cd-facet">${p.facet}</span></div>
${switchMarkup(p, included)}</header>
<dl class="cd-facts">${fact('Runs', html`${icon(where.icon)} ${where.label}`)}${fact('Sends', isOnline(p, plugins) ? 'Only what is listed below' : 'Nothing')}${
  startsOf ? fact('Starts', rules.isAutoRun(startsOf.id) ? 'Automatically' : 'When you click Run') : ''}</dl>
<h4 class="cd-heading">What it does</h4><p class="cd-text">${p.description}</p>
${shares.length > 0 ? html`<h4 class="cd-heading">What leaves this computer</h4>
<dl class="cd-shares">${shares.map(([term, text]) => fact(term, text))}</dl>` : ''}
${p.kind === 'async' ? html`<h4 class="cd-heading">Setting</h4><label class="cd-setting"><input type="checkbox" data-cd="autorun"
${rules.isAutoRun(p.id) ? html`checked` : ''} ${included ? '' : html`disabled`}> Run automatically on each new manuscript</label>` : ''}`);
  container.querySelector('.cd-back').addEventListener('click', onBack);
  container.querySelector('.checks-switch').addEventListener('click', () => onSwitch(!included));
  container.querySelector('[data-cd="autorun"]')?.addEventListener('change', (event) => onAutoRun(event.target.checked));
}

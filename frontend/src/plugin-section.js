// The sections the plugin host draws for its plugins: a foldable section with a header (label,
// header bar, chip, actions) over a lede and a card, the head-only form, and the plain tile of a
// guideline container. Each drawing answers the same small set of operations, so that the host
// runs and redraws a plugin without minding which form it has.
import { SafeHtml, html, setHtml } from './html.js';
import { icon } from './icons.js';

const CHIP_TONES = new Set(['ok', 'warn', 'error', 'info', 'muted']);
const LINK = /\[([^\]]*)\]\(([^)]*)\)/g;

const messageOf = (error) => (error instanceof Error ? error.message : String(error));

// Calls a plugin's function; an exception is logged and counts as no answer.
export function contained(fn, ...args) {
  try {
    return fn(...args);
  } catch (error) {
    console.warn(error);
    return undefined;
  }
}

function runLabelOf(p) {
  return p.runLabel ?? `Run the ${p.label.replace(/ guidelines$/i, '')} checks`;
}

// The idle card's prompt: links [text](id) open the guideline browser on that guideline ("*" or
// empty: on the container) when the plugin has a guideline list, else they are only their text.
function promptMarkup(p) {
  const text = p.runPrompt ?? p.description;
  const parts = [];
  let last = 0;
  for (const match of text.matchAll(LINK)) {
    parts.push(text.slice(last, match.index));
    const [, label, target] = match;
    const whole = target === '' || target === '*';
    parts.push(p.about
      ? html`<button type="button" class="plugin-link" data-guide="${whole ? '' : target}"
data-tip="${whole ? 'See which guidelines these are' : `Open the ${target} guideline`}">${label}</button>`
      : label);
    last = match.index + match[0].length;
  }
  parts.push(text.slice(last));
  return html`${parts}`;
}

function idleCard(p) {
  return html`<div class="plugin-idle"><p class="plugin-prompt">${promptMarkup(p)}</p>
<button type="button" class="btn btn-sm plugin-run">${icon('play-fill')} ${runLabelOf(p)}</button></div>`;
}

function placeInto(element, content) {
  if (content instanceof Node) element.replaceChildren(content);
  else if (content instanceof SafeHtml) setHtml(element, content);
  else element.textContent = content ?? '';
}

// host: {helpers, onRun (), onOpenGuides (guide id or ''), folded, onFold (folded)}.
function sectionParts(p, host) {
  const el = document.createElement('section');
  el.className = 'plugin';
  el.dataset.plugin = p.id;
  const lede = p.lede ? html`<p class="plugin-lede">${icon('info-circle')}<span>${p.lede}</span></p>` : '';
  const fold = p.noCollapse ? '' : html`<button type="button" class="btn-icon plugin-fold" aria-label="Show or hide this section">${icon('chevron-down')}</button>`;
  setHtml(el, html`<header class="plugin-head">
<h3 class="plugin-title">${p.label}${p.kicker ? html` <span class="plugin-kicker">${p.kicker}</span>` : ''}</h3>
<div class="plugin-bar"></div><span class="chip plugin-chip" hidden></span><div class="plugin-actions"></div>${fold}</header>
<div class="plugin-fold-body">${lede}<div class="${p.bare ? 'plugin-card is-bare' : 'plugin-card card'}"><div class="plugin-body"></div></div></div>
<div class="plugin-foot" hidden></div>`);
  const part = (cls) => el.querySelector(`.${cls}`);
  const head = part('plugin-head');
  const foldBody = part('plugin-fold-body');
  const setFolded = (folded) => {
    el.classList.toggle('is-folded', folded);
    foldBody.hidden = folded;
    part('plugin-fold')?.setAttribute('aria-expanded', String(!folded));
  };
  setFolded(host.folded);
  if (!p.noCollapse) {
    head.addEventListener('click', (event) => {
      if (event.target.closest('.plugin-actions, .plugin-chip-action')) return;
      const folded = !el.classList.contains('is-folded');
      setFolded(folded);
      host.onFold(folded);
    });
  }
  if (p.noChip) part('plugin-chip').remove();
  return { el, head, bar: part('plugin-bar'), chipSlot: part('plugin-chip'), actions: part('plugin-actions'), body: part('plugin-body'), foot: part('plugin-foot') };
}

function chipElement(text, tone, onClick) {
  const cls = `chip chip-${CHIP_TONES.has(tone) ? tone : 'muted'} plugin-chip`;
  const chip = document.createElement(onClick ? 'button' : 'span');
  chip.className = onClick ? `${cls} plugin-chip-action` : cls;
  if (onClick) {
    chip.type = 'button';
    chip.addEventListener('click', onClick);
  }
  chip.textContent = text;
  return chip;
}

// The operations of every drawing.
function drawing(p, host, parts) {
  let chip = parts.chipSlot;
  const view = {
    el: parts.el,
    body: parts.body,
    setChip(text, tone = 'muted', onClick = null) {
      if (!chip) return;
      const next = chipElement(text, tone, onClick);
      next.hidden = !text;
      chip.replaceWith(next);
      chip = next;
    },
    setActions(...nodes) {
      parts.actions?.replaceChildren(...nodes);
    },
    setFoot(...nodes) {
      if (!parts.foot) return;
      parts.foot.replaceChildren(...nodes);
      parts.foot.hidden = nodes.length === 0;
    },
    showError(error) {
      if (parts.body) setHtml(parts.body, html`<p class="plugin-error">Render error: ${messageOf(error)}</p>`);
    },
    showResult(result) {
      if (parts.body) {
        try {
          parts.body.replaceChildren();
          p.render?.(result, parts.body, host.helpers);
        } catch (error) {
          view.showError(error);
        }
      }
      if (p.headerBar && parts.bar) placeInto(parts.bar, contained(p.headerBar, result));
      if (!p.summary || result?.progress) return;
      const summary = contained(p.summary, result);
      // A tile is a button itself: its chip cannot be one too.
      const action = p.chipAction && parts.actions ? () => contained(p.chipAction, result, host.helpers) : null;
      if (summary) view.setChip(summary.text ?? '', summary.tone, action);
    },
    showIdle() {
      if (!parts.body) return;
      setHtml(parts.body, idleCard(p));
      parts.body.querySelector('.plugin-run').addEventListener('click', () => host.onRun());
      for (const link of parts.body.querySelectorAll('.plugin-link')) {
        link.addEventListener('click', () => host.onOpenGuides(link.dataset.guide));
      }
    },
  };
  return view;
}

export function pluginSection(p, host) {
  return drawing(p, host, sectionParts(p, host));
}

// Head-only: a button that opens the plugin's own view, its header bar and its lede.
export function headOnlySection(p, host, getResult) {
  const el = document.createElement('section');
  el.className = 'plugin is-head-only';
  el.dataset.plugin = p.id;
  setHtml(el, html`<header class="plugin-head"><button type="button" class="plugin-open" data-tip="${p.openTitle ?? 'Open'}">${p.label}</button>
<div class="plugin-bar"></div></header>${p.lede ? html`<p class="plugin-lede">${icon('info-circle')}<span>${p.lede}</span></p>` : ''}`);
  el.querySelector('.plugin-open').addEventListener('click', () => contained(p.open, getResult(), host.helpers));
  return drawing(p, host, { el, bar: el.querySelector('.plugin-bar') });
}

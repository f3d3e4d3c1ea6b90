// The building blocks the results panel's views share: area rows, stat chips, pick items, empty
// notes, jump buttons and the outcome filter.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { EASE, prefersReducedMotion, slideReveal } from './motion.js';

const MISSING_MS = 2400;
const FOLD_AFTER = 2;
const FOLD_OVER = 3;
const FADE_MS = 240;
const STAGGER_MS = 28;
const FADED_ROWS = 7;
const MOVE_MS = 300;

export function elementOf(markup) {
  const holder = document.createElement('div');
  setHtml(holder, markup);
  return holder.firstElementChild;
}

const VERDICT_CLASS = { ok: '', warn: ' is-over', bad: ' is-bad', info: ' is-info' };
const VERDICT_ICON = { ok: 'check-circle-fill', warn: 'exclamation-triangle-fill', bad: 'exclamation-octagon-fill', info: 'info-circle-fill' };

// Click, Enter or Space on a focusable element.
export function onActivate(element, fn) {
  element.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('button, a') && event.target.closest('button, a') !== element) return;
    fn(event);
  });
  element.addEventListener('keydown', (event) => {
    if (event.target !== element || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    fn(event);
  });
}

export const timesText = (n) => (n === 1 ? 'once' : n === 2 ? 'twice' : `${n} times`);

export function linkArea(section, label, onOpen) {
  section.classList.add('is-link');
  section.setAttribute('role', 'button');
  section.tabIndex = 0;
  section.setAttribute('aria-label', label);
  section.querySelector('.au-sec-row')?.insertAdjacentHTML('beforeend', icon('chevron-right', 'au-chev').value);
  onActivate(section, onOpen);
  return section;
}

export function areaRow(container, key, label, verdict, tone, onOpen) {
  const section = elementOf(html`<section class="au-sec ref-area" data-area="${key}">
<div class="au-sec-label">${label}</div>
<div class="au-sec-row"><span class="au-verdict${VERDICT_CLASS[tone] ?? ''}">${icon(VERDICT_ICON[tone] ?? VERDICT_ICON.info)}<span>${verdict}</span></span></div>
</section>`);
  if (onOpen) linkArea(section, `${label}: ${verdict}. View details`, onOpen);
  container?.append(section);
  return section;
}

export const emptyNote = (text) => elementOf(html`<p class="usage-empty">${icon('info-circle')}<span>${text}</span></p>`);

export function statChip(key, count, text, tone, title) {
  if (!(count > 0)) return null;
  return elementOf(html`<button type="button" class="au-stat" data-pick="${key}" data-tone="${tone}" data-tip="${title}: show only these"><span class="au-stat-dot"></span><b>${count}</b> ${text}</button>`);
}

export function pickItem({ name, sub, outcome, warn = false, open }) {
  const item = elementOf(html`<div class="usage-item pick-item" data-outcome="${outcome}" role="button" tabindex="0" aria-label="${name}: ${sub}. Show it">
<div class="pick-text"><div class="pick-name">${name}</div><div class="pick-sub${warn ? ' au-noaff' : ''}">${sub}</div></div>${icon('chevron-right', 'pick-chev')}</div>`);
  if (open) onActivate(item, open);
  return item;
}

function jumpTitle(mention) {
  if (mention.within === 'captions') return `Show the ${String(mention.label || 'item').toLowerCase()} itself, on page ${mention.page}`;
  if (Number(mention.page) > 0) return `Show the sentence that mentions it, on page ${mention.page}`;
  return 'Find in the PDF';
}

function jumpButton(mention, jump) {
  const caption = mention.within === 'captions';
  const button = elementOf(html`<button type="button" class="usage-jump ${caption ? 'usage-jump--item' : 'usage-jump--text'}" data-tip="${jumpTitle(mention)}">${caption ? icon('image') : ''}<span class="usage-jump-text">${mention.snippet || 'jump to citation'}</span>${icon('arrow-right')}</button>`);
  button.addEventListener('click', () => {
    if (jump(mention) !== false) return;
    const text = button.querySelector('.usage-jump-text');
    const was = text.textContent;
    button.classList.add('is-missing');
    text.textContent = 'not found';
    setTimeout(() => {
      button.classList.remove('is-missing');
      text.textContent = was;
    }, MISSING_MS);
  });
  return button;
}

// One button per mention; text mentions after the second of more than three fold away behind a
// "{k} more mentions" button when folding is on.
export function jumpButtons(container, mentions, jump, { label = null, fold = false } = {}) {
  const all = Array.isArray(mentions) ? mentions : [];
  const captions = all.filter((m) => m?.within === 'captions');
  const texts = all.filter((m) => m && m.within !== 'captions');
  for (const m of captions) container.append(jumpButton(m, jump));
  if (texts.length > 0 && (label || captions.length > 0)) {
    const p = timesText(texts.length);
    const lead = typeof label === 'function' ? label(p) : `Mentioned ${p} in the text`;
    container.append(elementOf(html`<p class="usage-lead">${lead}</p>`));
  }
  const folding = fold && texts.length > FOLD_OVER;
  const hidden = [];
  texts.forEach((m, i) => {
    const button = jumpButton(m, jump);
    if (folding && i >= FOLD_AFTER) {
      button.hidden = true;
      hidden.push(button);
    }
    container.append(button);
  });
  if (hidden.length > 0) {
    const k = hidden.length;
    const more = elementOf(html`<button type="button" class="usage-more">${k} more mention${k === 1 ? '' : 's'}</button>`);
    more.addEventListener('click', () => {
      for (const button of hidden) slideReveal(button, true);
      more.remove();
    });
    container.append(more);
  }
  return container;
}

// --- the outcome filter ------------------------------------------------------------------------

const chosenById = new Map();

const outcomesOf = (row) => String(row.dataset.outcome ?? '').split(/\s+/).filter(Boolean);

function fadeIn(rows) {
  if (prefersReducedMotion()) return;
  rows.slice(0, FADED_ROWS).forEach((row, i) => {
    row.animate?.([{ opacity: 0 }, { opacity: 1 }], { duration: FADE_MS, delay: i * STAGGER_MS, easing: 'ease-out', fill: 'backwards' });
  });
}

// Rows that stay shown slide from where they stood to where they stand now.
function slideMoved(rows, before) {
  if (prefersReducedMotion()) return;
  for (const row of rows) {
    const from = before.get(row);
    if (from === undefined || row.hidden) continue;
    const by = from - row.getBoundingClientRect().top;
    if (Math.abs(by) >= 1) row.animate?.([{ transform: `translateY(${by}px)` }, { transform: 'none' }], { duration: MOVE_MS, easing: EASE });
  }
}

function stickyHost(element) {
  return element.closest('.results-body');
}

export function outcomeFilter(listEl, { id, facets, noun, initial = null, onChange = null, lead = false }) {
  const rows = [...listEl.querySelectorAll('[data-outcome]')];
  const separate = new Set(facets.filter((f) => f.separate).map((f) => f.key));
  const counted = (row) => outcomesOf(row).some((key) => !separate.has(key));
  const allRows = rows.filter(counted);
  const usable = facets.map((f) => {
    const matching = rows.filter((row) => outcomesOf(row).includes(f.key));
    const count = Number.isFinite(f.count) && matching.length > 0 ? f.count : matching.length;
    return { ...f, rows: matching, count };
  }).filter((f) => f.rows.length > 0 || f.always);
  if (!usable.some((f) => f.separate) && !usable.some((f) => f.rows.length < allRows.length)) return null;

  const nouns = typeof noun === 'string' ? noun : noun?.many ?? 'entries';
  const withIcons = usable.some((f) => f.icon);
  const all = { key: 'all', label: `All ${nouns}`, tone: 'all', icon: withIcons ? 'people' : null, rows: allRows, count: allRows.length };
  const choices = [all, ...usable];
  const byKey = new Map(choices.map((f) => [f.key, f]));
  const firstSeparate = usable.find((f) => f.separate);

  const item = (f) => html`${f === firstSeparate ? html`<div class="of-sep" role="separator"></div>` : ''}<button type="button" class="of-item" role="menuitemradio" data-key="${f.key}" data-tone="${f.tone}" aria-checked="false" ${f.count === 0 ? html`disabled` : ''}>
<span class="of-check">${icon('check2')}</span>${f.icon ? icon(f.icon, 'of-icon') : ''}<span class="of-label">${f.label}${f.hint ? html`<small class="of-hint">${f.hint}</small>` : ''}</span><span class="of-count">${f.count}</span></button>${f === all && withIcons ? html`<div class="of-sep" role="separator"></div>` : ''}`;
  const filter = elementOf(html`<div class="of-filter" data-filter="${id}">
<p class="of-status visually-hidden" role="status" aria-live="polite"></p>
<button type="button" class="of-toggle" aria-haspopup="menu" aria-expanded="false" data-tip="Filter by outcome">${icon('filter')}${lead ? html`<span class="of-lead">Show</span>` : ''}<span class="of-toggle-label"></span>${icon('chevron-down')}</button>
<div class="of-menu menu" role="menu" aria-label="Show entries with this outcome" hidden>${choices.map(item)}</div>
<p class="of-note" hidden></p>
</div>`);
  const toggle = filter.querySelector('.of-toggle');
  const menu = filter.querySelector('.of-menu');
  const status = filter.querySelector('.of-status');
  const note = filter.querySelector('.of-note');
  const groups = [...listEl.querySelectorAll('[data-outcome-group]')];
  const wasOpen = new Map(groups.filter((g) => g instanceof HTMLDetailsElement).map((g) => [g, g.open]));
  let current = 'all';

  function choose(key, { quiet = false } = {}) {
    const f = byKey.get(key) ?? all;
    current = f.key;
    chosenById.set(id, f.key);
    const shown = new Set(f.rows);
    const before = quiet ? null : new Map(rows.filter((row) => !row.hidden).map((row) => [row, row.getBoundingClientRect().top]));
    const appearing = [];
    for (const row of rows) {
      const visible = shown.has(row);
      if (visible && row.hidden) appearing.push(row);
      row.hidden = !visible;
    }
    for (const group of groups) {
      const own = rows.filter((row) => group.contains(row));
      const anyVisible = own.some((row) => !row.hidden);
      group.hidden = own.length === 0 ? f.key !== 'all' : !anyVisible;
      if (group instanceof HTMLDetailsElement) group.open = f.key === 'all' ? wasOpen.get(group) : (anyVisible || wasOpen.get(group));
    }
    toggle.querySelector('.of-toggle-label').textContent = `${f.label} (${f.count})`;
    for (const button of menu.querySelectorAll('.of-item')) button.setAttribute('aria-checked', String(button.dataset.key === f.key));
    status.textContent = f.key === 'all' ? `${f.count} ${nouns}`
      : (f.phrase ? f.phrase(f.count) : `${f.count} ${f.label.toLowerCase()} of ${all.count} ${nouns}`);
    note.textContent = f.note ?? '';
    note.hidden = !f.note;
    if (!quiet) {
      fadeIn(appearing);
      slideMoved(rows, before);
      onChange?.(f.key);
      const host = stickyHost(filter);
      if (host && filter.classList.contains('is-stuck')) host.scrollTop = Math.max(0, filter.offsetTop - 1);
    }
  }

  const items = () => [...menu.querySelectorAll('.of-item:not([disabled])')];
  function openMenu(focusAt = 0) {
    menu.hidden = false;
    toggle.setAttribute('aria-expanded', 'true');
    toggle.classList.add('is-open');
    const list = items();
    const at = list.findIndex((b) => b.dataset.key === current);
    list[focusAt < 0 ? list.length - 1 : (at >= 0 ? at : 0)]?.focus();
  }
  function closeMenu(refocus = true) {
    if (menu.hidden) return;
    menu.hidden = true;
    toggle.setAttribute('aria-expanded', 'false');
    toggle.classList.remove('is-open');
    if (refocus) toggle.focus();
  }
  toggle.addEventListener('click', () => (menu.hidden ? openMenu() : closeMenu()));
  toggle.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    openMenu(event.key === 'ArrowUp' ? -1 : 0);
  });
  menu.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('.of-item') : null;
    if (!button || button.disabled) return;
    choose(button.dataset.key);
    closeMenu();
  });
  menu.addEventListener('keydown', (event) => {
    const list = items();
    const at = list.indexOf(document.activeElement);
    const move = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: list.length - 1 }[event.key];
    if (move !== undefined) {
      event.preventDefault();
      list[(move + list.length) % list.length]?.focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      closeMenu();
    } else if (event.key === 'Tab') {
      closeMenu(false);
    }
  });
  document.addEventListener('pointerdown', (event) => {
    if (!menu.hidden && event.target instanceof Node && !filter.contains(event.target)) closeMenu(false);
  }, true);

  // The filter sticks at the top of the results body while it scrolls.
  queueMicrotask(() => {
    const host = stickyHost(filter);
    if (!host) return;
    const mark = () => {
      const top = host.getBoundingClientRect().top + (parseFloat(getComputedStyle(host).paddingTop) || 0)
        + (parseFloat(getComputedStyle(filter).marginTop) || 0);
      filter.classList.toggle('is-stuck', host.scrollTop > 0 && filter.getBoundingClientRect().top <= top + 1);
    };
    host.addEventListener('scroll', mark, { passive: true });
  });

  const remembered = chosenById.get(id);
  const start = [initial, remembered].find((key) => key && byKey.has(key) && byKey.get(key).count > 0) ?? 'all';
  choose(start, { quiet: true });
  filter.showOutcome = (key) => choose(key);
  filter.current = () => current;
  filter.total = all.count;
  return filter;
}

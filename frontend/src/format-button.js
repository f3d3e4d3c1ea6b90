// The Format switch over the manuscript (original PDF ↔ formatted article) and the small card
// it shows on hover or keyboard focus: what is shown now, and the journal style and the
// formatting report when there are such.
import { appendHtml, html, setHtml } from './html.js';
import { icon } from './icons.js';
import { spinner } from './spinner.js';

const OPEN_MS = 350;
const CLOSE_MS = 220;
const GAP = 8;

const TEXTS = {
  pending: ['Formatting the manuscript…', 'Headings, figures and tables are being laid out; the original PDF is ready now.'],
  shown: ['Formatted manuscript', 'The manuscript set as an article: headings, figures and tables in place, captions where they belong. Click Format for the original PDF.'],
  original: ['Original PDF', 'The manuscript as it was submitted. Click Format for the formatted manuscript.'],
};

// The card's box for the button's box: 8 px below it, centred, 8 px inside the window.
export function cardPlace(button, card, view) {
  const centred = button.left + button.width / 2 - card.width / 2;
  return {
    left: Math.max(GAP, Math.min(centred, view.width - card.width - GAP)),
    top: button.bottom + GAP,
  };
}

export function createFormatCard({ button, onToggle = () => {}, record = () => null, style = () => null }) {
  if (!button) return { draw() {}, close() {} };
  const card = document.createElement('div');
  card.className = 'fmt-card';
  card.id = 'formatCard';
  card.setAttribute('role', 'dialog');
  card.setAttribute('aria-label', 'Format');
  card.hidden = true;
  button.after(card);
  let state = { hidden: true, shown: false, pending: false };
  let openTimer = 0;
  let closeTimer = 0;
  let mouseDownInCard = false;
  let focusBackFromEscape = false;
  let actions = [];

  const isOpen = () => !card.hidden;

  function content() {
    const [title, text] = TEXTS[state.pending ? 'pending' : state.shown ? 'shown' : 'original'];
    const sheet = style();
    const report = state.pending ? null : record();
    const rows = [];
    actions = [];
    if (sheet) {
      rows.push({ icon: 'palette', name: 'Journal style', note: sheet.name });
      actions.push(() => sheet.open?.());
    }
    if (report) {
      rows.push({ icon: 'file-earmark-text', name: 'Formatting applied', note: report.note ?? '' });
      actions.push(() => report.open?.());
    }
    setHtml(card, html`<div class="fmt-title">${title}</div><p class="fmt-text">${text}</p>${rows.length > 0
      ? html`<div class="fmt-rows">${rows.map((row, n) => html`<button type="button" class="fmt-row" data-row="${n}">${icon(row.icon)}<span class="fmt-name">${row.name}</span>${row.note ? html`<span class="fmt-note">${row.note}</span>` : ''}${icon('chevron-right', 'fmt-chevron')}</button>`)}</div>`
      : ''}`);
  }

  function place() {
    const spot = cardPlace(button.getBoundingClientRect(), { width: card.offsetWidth, height: card.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight });
    card.style.left = `${spot.left}px`;
    card.style.top = `${spot.top}px`;
  }

  function open() {
    clearTimeout(openTimer);
    clearTimeout(closeTimer);
    if (state.hidden) return;
    content();
    card.hidden = false;
    place();
  }

  function close() {
    clearTimeout(openTimer);
    clearTimeout(closeTimer);
    card.hidden = true;
  }

  const closeSoon = () => {
    clearTimeout(openTimer);
    clearTimeout(closeTimer);
    closeTimer = setTimeout(close, CLOSE_MS);
  };

  button.addEventListener('pointerenter', () => {
    clearTimeout(closeTimer);
    if (!isOpen()) {
      clearTimeout(openTimer);
      openTimer = setTimeout(open, OPEN_MS);
    }
  });
  button.addEventListener('pointerleave', closeSoon);
  card.addEventListener('pointerenter', () => clearTimeout(closeTimer));
  card.addEventListener('pointerleave', closeSoon);
  button.addEventListener('focus', () => {
    if (focusBackFromEscape) {
      focusBackFromEscape = false;
      return;
    }
    if (button.matches(':focus-visible')) open();
  });
  button.addEventListener('click', () => {
    onToggle();
    if (isOpen()) content();
    else clearTimeout(openTimer);
  });
  card.addEventListener('pointerdown', () => { mouseDownInCard = true; });
  document.addEventListener('pointerup', () => { mouseDownInCard = false; });
  card.addEventListener('focusout', (event) => {
    if (mouseDownInCard || event.relatedTarget === button || card.contains(event.relatedTarget)) return;
    close();
  });
  card.addEventListener('click', (event) => {
    const row = event.target instanceof Element ? event.target.closest('.fmt-row') : null;
    if (!row) return;
    const run = actions[Number(row.dataset.row)];
    close();
    run?.();
  });
  card.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const rows = [...card.querySelectorAll('.fmt-row')];
    if (rows.length === 0) return;
    event.preventDefault();
    const at = rows.indexOf(document.activeElement);
    const next = event.key === 'ArrowDown' ? at + 1 : at - 1;
    rows[(next + rows.length) % rows.length].focus();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !isOpen()) return;
    const inside = card.contains(document.activeElement);
    close();
    if (inside) {
      focusBackFromEscape = true;
      button.focus();
    }
  });
  document.addEventListener('pointerdown', (event) => {
    if (isOpen() && event.target instanceof Node && !card.contains(event.target) && !button.contains(event.target)) close();
  }, true);
  window.addEventListener('resize', () => {
    if (isOpen()) close();
  });

  function draw(next) {
    state = { hidden: Boolean(next?.hidden), shown: Boolean(next?.shown), pending: Boolean(next?.pending) };
    button.hidden = state.hidden;
    if (state.hidden) close();
    button.setAttribute('aria-pressed', String(state.shown));
    button.setAttribute('aria-label', state.shown ? 'Format: showing the formatted manuscript' : 'Format: showing the original PDF');
    button.classList.toggle('is-pending', state.pending);
    if (state.pending) button.setAttribute('aria-busy', 'true');
    else button.removeAttribute('aria-busy');
    const half = button.querySelector('.bi-journal-text');
    button.querySelector('.fmt-spinner')?.remove();
    if (state.pending && half) appendHtml(half, spinner('fmt-spinner'), 'afterend');
    if (isOpen()) content();
  }

  return { draw, close };
}

// The guideline browser: one facet per guideline container that can list its guidelines, the
// chosen container's list (built by the container itself) and a search over it. The list's
// section headings are .ga-head elements ending in their count "({n})", its entries .ga-item
// buttons; an open guideline sheet marks the window has-detail and closes by its .gv-back.
import { checkIcon } from './guideline-tally.js';
import { appendHtml, html, setHtml } from './html.js';
import { icon } from './icons.js';

const COUNT = /\(\d+\)\s*$/;

// helpers: the plugin host's helpers; storedResult (id): the container's result for the open
// manuscript, handed to its list.
export function createGuidesBrowser({ root, backdrop, close, facets, title, body, search, plugins, helpers, storedResult }) {
  const containers = plugins.filter((p) => typeof p.about?.build === 'function');
  let current = containers[0] ?? null;
  let loading = 0;
  let opener = null;
  let list = null;

  const isOpen = () => !root.hidden;

  function drawFacets() {
    setHtml(facets, html`${containers.map((p) => html`<button type="button" class="guides-facet" data-plugin="${p.id}"
aria-pressed="${String(p === current)}">${icon(checkIcon(p))}<span>${p.shortLabel ?? p.label}</span></button>`)}`);
  }

  // Entries and headings in document order: each entry counts under the heading before it.
  function applyFilter() {
    if (!list) return;
    const query = search.value.trim();
    const words = query.toLowerCase().split(/\s+/).filter(Boolean);
    let shown = 0;
    let group = null;
    const groups = [];
    for (const el of list.querySelectorAll('.ga-head, .ga-item')) {
      if (el.classList.contains('ga-head')) {
        el.dataset.label ??= el.textContent;
        group = { head: el, shown: 0, total: 0 };
        groups.push(group);
        continue;
      }
      const text = el.textContent.toLowerCase();
      const keep = words.every((word) => text.includes(word));
      el.hidden = !keep;
      shown += keep ? 1 : 0;
      if (group) {
        group.total += 1;
        group.shown += keep ? 1 : 0;
      }
    }
    for (const g of groups) {
      const label = g.head.dataset.label;
      const counted = `(${g.shown} of ${g.total})`;
      g.head.textContent = words.length === 0 ? label : COUNT.test(label) ? label.replace(COUNT, counted) : `${label} ${counted}`;
      g.head.hidden = words.length > 0 && g.shown === 0;
    }
    body.querySelector('.guides-none')?.remove();
    if (words.length > 0 && shown === 0) {
      appendHtml(body, html`<p class="guides-none">No guideline here matches “${query}”.</p>`);
    }
  }

  async function load(container, guide) {
    const token = ++loading;
    current = container;
    drawFacets();
    if (title) title.textContent = container?.label ?? '';
    search.value = '';
    search.disabled = true;
    list = null;
    if (!container) {
      setHtml(body, html`<p class="guides-none">Not built yet.</p>`);
      return;
    }
    setHtml(body, html`<div class="guides-stage"><p class="guides-loading">loading…</p><div class="guides-list" hidden></div></div>`);
    const target = body.querySelector('.guides-list');
    try {
      await container.about.build(target, helpers, storedResult(container.id), guide);
    } catch (error) {
      if (token !== loading) return;
      console.warn(`the guidelines of "${container.id}" could not be listed:`, error);
      setHtml(body, html`<p class="guides-failed">Could not load this container’s guidelines.</p>`);
      return;
    }
    if (token !== loading) return;
    body.querySelector('.guides-loading')?.remove();
    target.hidden = false;
    list = target;
    search.disabled = list.querySelector('.ga-item') === null;
    if (guide === undefined || guide === null) search.focus({ preventScroll: true });
  }

  function open(containerId, guide) {
    const container = containers.find((p) => p.id === containerId) ?? current;
    if (!isOpen()) opener = root.ownerDocument.activeElement;
    root.hidden = false;
    backdrop.hidden = false;
    return load(container, guide);
  }

  function hide() {
    if (!isOpen()) return;
    root.hidden = true;
    backdrop.hidden = true;
    loading += 1;
    opener?.focus?.({ preventScroll: true });
    opener = null;
  }

  facets.addEventListener('click', (event) => {
    const button = event.target.closest('.guides-facet');
    const container = containers.find((p) => p.id === button?.dataset.plugin);
    if (container) load(container);
  });
  search.addEventListener('input', applyFilter);
  close?.addEventListener('click', hide);
  backdrop?.addEventListener('click', hide);
  root.ownerDocument.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !isOpen()) return;
    event.preventDefault();
    const back = root.classList.contains('has-detail') ? root.querySelector('.gv-back') : null;
    if (back) back.click();
    else hide();
  });

  return { open, close: hide };
}

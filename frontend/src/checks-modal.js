// Customize: the plugins a user can add or remove, by facet, with one page per plugin sliding
// over the list, and a pane for the online services. Escape closes an open page first.
import {
  FACET_ICONS, FACET_TONES, drawCheckDetail, nameMarkup, pluginIcon, switchMarkup, whereOf,
} from './check-detail.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';

const SERVICES_FACET = 'Online services';

const isListed = (p) => !p.hidden && !p.always && !p.parent && !p.partOf;

// Which control had the focus, by its role and its plugin or facet, so a redraw can restore it.
function focusMark(root) {
  const active = root.ownerDocument.activeElement;
  if (!active || !root.contains(active) || !active.dataset.cd) return null;
  return {
    cd: active.dataset.cd,
    owner: active.closest('[data-plugin]')?.dataset.plugin ?? active.dataset.facet ?? '',
    onPage: Boolean(active.closest('.cd-page')),
  };
}

function restoreFocus(root, mark) {
  if (!mark) return;
  const scope = (mark.onPage && root.querySelector('.cd-page')) || root;
  for (const el of scope.querySelectorAll(`[data-cd="${CSS.escape(mark.cd)}"]`)) {
    const owner = el.closest('[data-plugin]')?.dataset.plugin ?? el.dataset.facet ?? '';
    if (owner === mark.owner) {
      el.focus({ preventScroll: true });
      return;
    }
  }
}

// rules: isEnabled, isAutoRun; setEnabled and setAutoRun change them and redraw.
export function createChecksModal({ root, backdrop, close, facets, list, services = null, plugins, rules, setEnabled, setAutoRun }) {
  const listed = plugins.filter(isListed);
  const facetNames = [...new Set(listed.map((p) => p.facet))];
  let facet = facetNames[0] ?? '';
  let page = null; // id of the plugin whose page is open
  let opener = null;

  const isOpen = () => !root.hidden;

  function drawFacets() {
    const buttons = facetNames.map((name) => {
      const count = listed.filter((p) => p.facet === name && rules.isEnabled(p.id)).length;
      return html`<button type="button" class="checks-facet ${FACET_TONES[name] ?? ''}" data-cd="facet" data-facet="${name}"
aria-pressed="${String(name === facet)}">${icon(FACET_ICONS[name] ?? 'sliders')}<span class="checks-facet-name">${name}</span>
<span class="checks-facet-count" data-tip="included">${count}</span></button>`;
    });
    const online = services ? html`<button type="button" class="checks-facet checks-facet-services" data-cd="facet"
data-facet="${SERVICES_FACET}" aria-pressed="${String(facet === SERVICES_FACET)}">${icon('globe')}<span class="checks-facet-name">${SERVICES_FACET}</span></button>` : '';
    setHtml(facets, html`${buttons}${online}`);
  }

  function rowMarkup(p) {
    const included = rules.isEnabled(p.id);
    const where = whereOf(p, plugins);
    return html`<li class="checks-row ${included ? '' : 'is-off'}" data-plugin="${p.id}">
<button type="button" class="checks-row-main" data-cd="row"><span class="checks-row-icon">${icon(pluginIcon(p))}</span>
<span class="checks-row-text"><span class="checks-row-name">${nameMarkup(p)}</span><span class="checks-row-tagline">${p.tagline ?? p.description}</span></span></button>
<div class="checks-row-side">${switchMarkup(p, included)}<span class="checks-where" data-tip="${where.label}">${icon(where.icon)} ${where.short}</span></div></li>`;
  }

  function drawList() {
    if (facet === SERVICES_FACET) {
      setHtml(list, html`<div class="checks-pane checks-services"><h3 class="checks-heading">${SERVICES_FACET}</h3></div>`);
      list.firstElementChild.append(services.pane());
      return;
    }
    const rows = listed.filter((p) => p.facet === facet).map(rowMarkup);
    setHtml(list, html`<div class="checks-pane ${FACET_TONES[facet] ?? ''}"><h3 class="checks-heading">${facet}</h3>
<ul class="checks-rows">${rows}</ul></div>`);
    const p = page ? listed.find((q) => q.id === page) : null;
    if (!p) return;
    const pane = list.querySelector('.checks-pane');
    pane.inert = true;
    const sheet = document.createElement('div');
    sheet.className = 'cd-page is-open';
    sheet.dataset.plugin = p.id;
    sheet.setAttribute('role', 'region');
    sheet.setAttribute('aria-label', p.label);
    list.append(sheet);
    drawCheckDetail(sheet, p, {
      plugins,
      rules,
      onBack: closePage,
      onSwitch: (value) => setEnabled(p.id, value),
      onAutoRun: (value) => setAutoRun(p.id, value),
    });
  }

  function draw() {
    if (facet !== SERVICES_FACET && !facetNames.includes(facet)) facet = facetNames[0] ?? '';
    drawFacets();
    drawList();
    root.classList.toggle('has-page', page !== null);
  }

  function redraw() {
    if (!isOpen()) return;
    const mark = focusMark(root);
    draw();
    restoreFocus(root, mark);
  }

  function openPage(id) {
    page = id;
    draw();
    list.querySelector('.cd-back')?.focus({ preventScroll: true });
  }

  function closePage() {
    const id = page;
    page = null;
    draw();
    list.querySelector(`.checks-row[data-plugin="${CSS.escape(id)}"] .checks-row-main`)?.focus({ preventScroll: true });
  }

  function open(name) {
    if (typeof name === 'string' && (facetNames.includes(name) || (name === SERVICES_FACET && services))) facet = name;
    page = null;
    if (!isOpen()) opener = root.ownerDocument.activeElement;
    root.hidden = false;
    backdrop.hidden = false;
    draw();
    facets.querySelector('[aria-pressed="true"]')?.focus({ preventScroll: true });
  }

  function hide() {
    if (!isOpen()) return;
    root.hidden = true;
    backdrop.hidden = true;
    page = null;
    opener?.focus?.({ preventScroll: true });
    opener = null;
  }

  facets.addEventListener('click', (event) => {
    const button = event.target.closest('.checks-facet');
    if (!button) return;
    facet = button.dataset.facet;
    page = null;
    redraw();
  });
  list.addEventListener('click', (event) => {
    if (event.target.closest('.cd-page')) return;
    const row = event.target.closest('.checks-row');
    if (!row) return;
    const id = row.dataset.plugin;
    if (event.target.closest('.checks-switch')) setEnabled(id, !rules.isEnabled(id));
    else openPage(id);
  });
  close?.addEventListener('click', hide);
  backdrop?.addEventListener('click', hide);
  root.ownerDocument.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !isOpen()) return;
    event.preventDefault();
    if (page !== null) closePage();
    else hide();
  });

  return { open, close: hide, redraw };
}

// The workspace's right pane and its rail: which place is open, its title and tip, folding the
// pane away, the shortcut keys, the stored tips and the places that can be switched off.
import { prefersReducedMotion, slideReveal, EASE } from './motion.js';
import { keyLabel, platformText } from './platform.js';
import { browserStorage, isPlainObject, readJson, removeKey, writeJson } from './storage.js';

export const TIPS_KEY = 'vt_doriv_tips_v2';
const OLD_TIP_KEYS = ['vt_doriv_explanations_v1', 'vt_doriv_explanations_seen_v1'];

// Places in the order of their shortcut keys 1 to 8.
export const SHORTCUT_PLACES = ['counts', 'guidelines', 'comment', 'review', 'similar', 'numbers', 'chat', 'questions'];

const RAIL_TIPS = {
  counts: 'Counts (⌘1): words, references, tables and figures against the usual limits, with the integrity checks.',
  guidelines: 'Guidelines (⌘2): the manuscript checked against the reporting guidelines that fit it.',
  comment: 'Comment (⌘3): your notes and the passages you bookmark.',
  review: 'AI review (⌘4): a reviewer’s reading of the manuscript that sums up what Counts, Guidelines and the other checks found, written on this Mac.',
  moreBtn: 'More: Journal styles, Similar publications, Number consistency, Chat, Questions and the reports.',
};

const TIP_ON_TITLE = 'Put this tip away';
const TIP_OFF_TITLE = 'Show the tip: what this place is for';

const tabsOf = (root) => [...root.querySelectorAll('.tab')];
const panelsOf = (root) => [...root.querySelectorAll('.tab-panel')];
const buttonOf = (root, place) => root.querySelector(`.tab[data-tab="${CSS.escape(place)}"]`);
const panelOf = (root, place) => root.querySelector(`.tab-panel[data-panel="${CSS.escape(place)}"]`);

// A tip's markup from data-lede: blocks split at blank lines, each a div of paragraphs and lists.
export function tipBlocks(lede, doc = document) {
  const blocks = [];
  for (const block of String(lede ?? '').split(/\n\s*\n/)) {
    const lines = block.split('\n').map((line) => line.trim()).filter(Boolean);
    if (lines.length === 0) continue;
    const div = doc.createElement('div');
    let list = null;
    for (const line of lines) {
      if (line.startsWith('- ')) {
        list ??= div.appendChild(doc.createElement('ul'));
        list.appendChild(doc.createElement('li')).textContent = line.slice(2);
      } else {
        list = null;
        div.appendChild(doc.createElement('p')).textContent = line;
      }
    }
    blocks.push(div);
  }
  return blocks;
}

// Stored tips: {places: {place: {state: "on" | "off"}}}; a place without an entry is off.
function createTips({ root, openPlaceKey, paneLede, storage }) {
  const read = readJson(TIPS_KEY, null, storage);
  const places = isPlainObject(read) && isPlainObject(read.places) ? { ...read.places } : {};
  for (const key of OLD_TIP_KEYS) removeKey(key, storage);
  const toggle = root.querySelector('#explainToggle');
  const okButton = paneLede?.querySelector('.pane-note-ok');

  const isOn = (place) => places[place]?.state === 'on';

  function apply(place) {
    for (const panel of panelsOf(root)) panel.classList.toggle('tip-off', !isOn(panel.dataset.panel));
    const on = isOn(place);
    if (place === openPlaceKey() && toggle) {
      toggle.setAttribute('aria-pressed', String(on));
      toggle.title = on ? TIP_ON_TITLE : TIP_OFF_TITLE;
    }
    return on;
  }

  const hasTip = (place) => Boolean(buttonOf(root, place)?.dataset.lede?.trim());

  function set(place, on, { animate = true } = {}) {
    places[place] = { state: on ? 'on' : 'off' };
    writeJson(TIPS_KEY, { places }, storage);
    const show = apply(place) && hasTip(place);
    if (!paneLede) return;
    if (animate) slideReveal(paneLede, show);
    else paneLede.hidden = !show;
  }

  toggle?.addEventListener('click', () => set(openPlaceKey(), !isOn(openPlaceKey())));
  okButton?.addEventListener('click', () => {
    set(openPlaceKey(), false);
    if (!toggle) return;
    toggle.classList.remove('is-hinting');
    void toggle.offsetWidth; // restart the hint's animation
    toggle.classList.add('is-hinting');
    toggle.addEventListener('animationend', () => toggle.classList.remove('is-hinting'), { once: true });
  });

  return {
    apply,
    visit() {
      const place = openPlaceKey();
      const show = apply(place) && hasTip(place);
      if (paneLede) paneLede.hidden = !show;
    },
  };
}

// hooks: isResultsPanelOpen, closeResults, refreshChat, focusChat, refreshComments,
// renderReview, openSimilar, plugins (the plugin list), isEnabled (plugin id),
// isWorkspaceShown.
export function installRail({ root = document, workspace, moreMenu, hooks = {}, storage = browserStorage() }) {
  const heading = root.querySelector('#paneHeading');
  const headingText = heading?.querySelector('.pane-heading-text');
  const chip = heading?.querySelector('.pane-chip');
  const paneLede = root.querySelector('#paneLede');
  const ledeText = paneLede?.querySelector('.pane-note-text');
  let active = null;
  let tips = null;

  function animateSwitch(panel) {
    if (prefersReducedMotion()) return;
    heading?.animate([{ opacity: 0, transform: 'translateX(-6px)' }, { opacity: 1, transform: 'none' }], {
      duration: 320, easing: EASE,
    });
    const host = panel?.querySelector('.chat, .comments') ?? panel;
    const children = [...(host?.children ?? [])].filter((child) => !child.hidden).slice(0, 6);
    children.forEach((child, n) => {
      child.animate([{ opacity: 0, transform: 'translateY(10px)' }, { opacity: 1, transform: 'none' }], {
        duration: 380, easing: EASE, delay: 60 + 55 * n, fill: 'backwards',
      });
    });
  }

  function showTip(place, button) {
    if (!paneLede || !ledeText) return;
    const blocks = tipBlocks(button?.dataset.lede, root.ownerDocument ?? root);
    ledeText.replaceChildren(...blocks);
    const on = tips ? tips.apply(place) : true;
    paneLede.hidden = blocks.length === 0 || !on;
    if (paneLede.hidden || prefersReducedMotion()) return;
    paneLede.animate([{ opacity: 0, transform: 'translateY(-6px)' }, { opacity: 1, transform: 'none' }], {
      duration: 260, easing: EASE,
    });
  }

  function setFolded(folded) {
    workspace?.classList.toggle('pane-folded', folded);
    for (const tab of tabsOf(root)) tab.setAttribute('aria-expanded', String(!folded));
  }

  const PLACE_HOOKS = {
    chat: () => {
      hooks.refreshChat?.();
      root.querySelector('#chatInput')?.focus();
    },
    comment: () => hooks.refreshComments?.(),
    questions: () => hooks.refreshComments?.(),
    review: () => hooks.renderReview?.(),
    similar: () => hooks.openSimilar?.(),
  };

  function openPlace(place) {
    const switching = active !== null && active !== place;
    if (switching && hooks.isResultsPanelOpen?.()) hooks.closeResults?.();
    for (const tab of tabsOf(root)) {
      const on = tab.dataset.tab === place;
      tab.classList.toggle('active', on);
      tab.setAttribute('aria-selected', String(on));
    }
    for (const panel of panelsOf(root)) panel.classList.toggle('active', panel.dataset.panel === place);
    moreMenu?.syncActive();
    active = place;
    const button = buttonOf(root, place);
    if (switching) animateSwitch(panelOf(root, place));
    if (headingText) headingText.textContent = button?.dataset.title || button?.textContent.trim() || '';
    const icon = button?.querySelector('.rail-btn svg, .more-icon svg');
    if (chip && icon) chip.replaceChildren(icon.cloneNode(true));
    showTip(place, button);
    setFolded(false);
    PLACE_HOOKS[place]?.();
  }

  function onTabClick(event) {
    const place = event.currentTarget.dataset.tab;
    if (place === active && !workspace?.classList.contains('pane-folded')) {
      if (hooks.isResultsPanelOpen?.()) hooks.closeResults?.();
      setFolded(true);
      return;
    }
    openPlace(place);
  }

  function onShortcut(event) {
    if (!(event.metaKey || event.ctrlKey) || event.altKey || event.shiftKey) return;
    if (!/^[1-8]$/.test(event.key) || !hooks.isWorkspaceShown?.()) return;
    const place = SHORTCUT_PLACES[Number(event.key) - 1];
    const button = buttonOf(root, place);
    if (!button || button.hidden) return;
    event.preventDefault();
    openPlace(place);
  }

  // Tab plugins switched off hide their place; a rule before a hidden item goes with it.
  function applyPlaceVisibility() {
    for (const plugin of hooks.plugins?.() ?? []) {
      if (plugin?.kind !== 'tab' || !plugin.tab) continue;
      const off = !hooks.isEnabled?.(plugin.id);
      const button = buttonOf(root, plugin.tab);
      const panel = panelOf(root, plugin.tab);
      if (button) button.hidden = off;
      if (panel) panel.hidden = off;
    }
    for (const rule of root.querySelectorAll('.rail-rule')) {
      const next = rule.nextElementSibling;
      rule.hidden = Boolean(next?.hidden);
    }
    const reports = root.querySelector('#issuesReportBtn');
    if (reports) reports.hidden = !hooks.isWorkspaceShown?.() || !hooks.isEnabled?.('feedback-report');
    if (active && panelOf(root, active)?.hidden) openPlace('counts');
  }

  function installRailTips() {
    for (const item of root.querySelectorAll('.rail-item')) {
      const text = RAIL_TIPS[item.dataset.tab ?? item.id];
      if (!text) continue;
      item.removeAttribute('title');
      item.dataset.tip = platformText(text);
      item.dataset.tipDelay = '1000';
      item.dataset.tipSide = 'left';
    }
  }

  function installMenuKeys() {
    for (const item of root.querySelectorAll('.more-item[data-key]')) {
      if (item.querySelector('kbd')) continue;
      const kbd = item.appendChild((root.ownerDocument ?? root).createElement('kbd'));
      kbd.textContent = keyLabel(item.dataset.key);
    }
  }

  for (const tab of tabsOf(root)) tab.addEventListener('click', onTabClick);
  (root.ownerDocument ?? root).addEventListener('keydown', onShortcut);
  installMenuKeys();
  const first = tabsOf(root).find((tab) => tab.classList.contains('active'))?.dataset.tab ?? 'counts';
  openPlace(first);
  tips = createTips({ root, openPlaceKey: () => active, paneLede, storage });
  installRailTips();

  return { openPlace, applyPlaceVisibility, tips, activePlace: () => active };
}

// The plugin host: validates the plugin records, answers which are included, active and running
// by themselves, draws their sections in the Counts and Guidelines places, runs the checks and
// keeps their results per manuscript. It also carries Customize and the guideline browser.
import { createChecksModal } from './checks-modal.js';
import { createGuidesBrowser } from './guides-browser.js';
import { dashboardView, drawCheckCard, drawGuidelineSummary } from './guideline-panel.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { createOnlineServices } from './online-services.js';
import { contained, headOnlySection, pluginSection } from './plugin-section.js';
import { createPluginRules, isGuidelineTile, validPlugins } from './plugin-rules.js';
import { AUTORUN_KEY, COLLAPSED_KEY, ENABLED_KEY, createPluginSettings, createResultStore } from './plugin-store.js';
import { browserStorage } from './storage.js';

const noop = () => {};

function button(content, cls, tip, onClick) {
  const el = document.createElement('button');
  el.type = 'button';
  el.className = cls;
  el.dataset.tip = tip;
  el.setAttribute('aria-label', tip);
  setHtml(el, html`${content}`);
  el.addEventListener('click', onClick);
  return el;
}

// A stopped guideline run is worth keeping once some guideline has judged items.
function hasJudgedItems(result) {
  return Array.isArray(result?.guides)
    && result.guides.some((g) => g?.sections?.some((s) => Array.isArray(s?.items) && s.items.length > 0));
}

export function createChecksHost({
  sectionEl, groupEls = {}, summaryEl = null, customize = null, guides = null, registry, getCtx,
  helpers: baseHelpers = {}, onToggle = noop, onAutoRun = noop, storage = browserStorage(),
}) {
  const plugins = validPlugins(registry);
  const settings = createPluginSettings({ storage });
  const rules = createPluginRules(plugins, settings);
  const results = createResultStore({ storage });
  const live = new Map(); // id → the running check's latest result
  const running = new Map(); // id → {signal, pdfKey, stopping}
  const paused = new Set();
  const failed = new Set();
  const views = new Map(); // id → its drawing for drawnKey
  const watchers = new Map(); // id → the open dashboards' redraws
  let drawnKey = '';

  const context = () => Object.freeze({ ...getCtx() });
  const storedResult = (id) => {
    const { pdfKey } = context();
    return pdfKey ? results.get(pdfKey, id) : null;
  };
  const folded = (p) => settings.get(COLLAPSED_KEY, p.id) ?? Boolean(p.defaultCollapsed);

  const isRunningNow = (id) => running.get(id)?.pdfKey === context().pdfKey;
  // A running check shows its latest update; else its stored result.
  const resultOf = (id) => (isRunningNow(id) ? live.get(id) ?? null : storedResult(id));

  let guidesBrowser = null;
  const helpers = {
    ...baseHelpers,
    openGuides: (containerId, guide) => guidesBrowser?.open(containerId, guide),
  };

  function hostOf(p) {
    return {
      helpers,
      folded: folded(p),
      onFold: (value) => settings.set(COLLAPSED_KEY, p.id, value),
      onRun: () => runCheck(p),
      onOpenGuides: (guide) => helpers.openGuides(p.id, guide || undefined),
    };
  }

  // --- running -------------------------------------------------------------------------------

  const currentView = (p, pdfKey) => (drawnKey === pdfKey ? views.get(p.id) : null);

  // A stop is cooperative: the run reads the flag and ends when it can.
  function stop(run) {
    run.signal.aborted = true;
    run.stopping = true;
  }

  // A guideline check's card, summary and open dashboards follow every change of its run.
  function guidelineChanged(p) {
    if (!isGuidelineTile(p)) return;
    const card = drawnKey === context().pdfKey ? views.get(p.id) : null;
    card?.redraw();
    drawSummary();
    for (const redraw of [...(watchers.get(p.id) ?? [])]) redraw();
  }

  function showRunning(p, view, run) {
    if (!view) return;
    if (p.showsProgress) {
      view.setChip('');
      view.setActions();
      const pause = button('Pause', 'btn-ghost btn-sm plugin-pause', 'Stop the check; what it has read so far is kept until you run it again', () => {
        stop(run);
        showStopping();
      });
      const showStopping = () => {
        pause.disabled = true;
        pause.textContent = 'Stopping…';
      };
      if (run.stopping) showStopping();
      view.setFoot(pause);
      return;
    }
    view.setChip(run.stopping ? 'stopping…' : 'running…', run.stopping ? 'muted' : 'info');
    view.setActions(button('⏸ Pause', 'btn--quiet btn-sm plugin-pause', 'Stop the analysis', () => {
      stop(run);
      view.setChip('stopping…', 'muted');
    }));
  }

  function showIdle(p, view) {
    if (!view) return;
    if (paused.has(p.id)) view.setChip('paused', 'muted');
    else if (failed.has(p.id)) view.setChip('failed', 'error');
    else view.setChip('not run', 'muted');
    view.setActions();
    view.showIdle();
  }

  function showStored(p, view, result) {
    if (!view) return;
    view.setActions();
    view.showResult(result);
    if (!p.noRerun) view.setActions(button(icon('arrow-repeat'), 'btn-icon plugin-rerun', 'Re-run this check', () => runCheck(p)));
  }

  async function runCheck(p) {
    if (running.has(p.id)) return;
    const ctx = context();
    if (!ctx.pdfKey) return;
    const run = { signal: { aborted: false }, pdfKey: ctx.pdfKey, stopping: false };
    running.set(p.id, run);
    paused.delete(p.id);
    failed.delete(p.id);
    showRunning(p, currentView(p, run.pdfKey), run);
    guidelineChanged(p);
    let outcome = 'done';
    let result = null;
    try {
      result = await p.run(ctx, {
        onUpdate(update) {
          live.set(p.id, update);
          currentView(p, run.pdfKey)?.showResult(update);
          guidelineChanged(p);
        },
        onStatus(text) {
          if (!p.showsProgress && !run.stopping) currentView(p, run.pdfKey)?.setChip(String(text ?? ''), 'info');
        },
        signal: run.signal,
      });
      if (run.signal.aborted) outcome = 'paused';
    } catch (error) {
      console.warn(`check "${p.id}" failed:`, error);
      outcome = run.signal.aborted ? 'paused' : 'failed';
    }
    const partial = result ?? live.get(p.id);
    running.delete(p.id);
    live.delete(p.id);
    const view = currentView(p, run.pdfKey);
    view?.setFoot();
    if (outcome === 'done') {
      results.put(run.pdfKey, p.id, result);
      showStored(p, view, result);
    } else {
      (outcome === 'paused' ? paused : failed).add(p.id);
      if (outcome === 'paused' && p.group === 'guidelines' && hasJudgedItems(partial)) results.put(run.pdfKey, p.id, partial);
      showIdle(p, view);
    }
    guidelineChanged(p);
  }

  // --- drawing -------------------------------------------------------------------------------

  function drawAsync(p, view, autoRun) {
    const run = running.get(p.id);
    if (run?.pdfKey === drawnKey) {
      if (live.has(p.id)) view.showResult(live.get(p.id));
      showRunning(p, view, run);
      return;
    }
    const stored = results.get(drawnKey, p.id);
    if (stored !== null) showStored(p, view, stored);
    else if (autoRun && rules.isAutoRun(p.id)) runCheck(p);
    else showIdle(p, view);
  }

  function drawInstant(p, view, ctx) {
    let result;
    try {
      result = p.compute(ctx);
    } catch (error) {
      view.showError(error);
      return;
    }
    view.showResult(result);
  }

  function mountSection(p) {
    const element = p.mount ? contained(p.mount) : null;
    if (!(element instanceof Node)) return null;
    const view = pluginSection(p, hostOf(p));
    view.body.replaceChildren(element);
    return view;
  }

  // A guideline check's card: every operation of a drawing redraws it from the host's state.
  function guidelineCard(p) {
    const el = document.createElement('button');
    el.type = 'button';
    el.dataset.plugin = p.id;
    el.addEventListener('click', () => openPanel(p.id));
    const redraw = () => drawCheckCard(el, p, resultOf(p.id), {
      running: isRunningNow(p.id), paused: paused.has(p.id), failed: failed.has(p.id), analysing: Boolean(context().analysing),
    });
    redraw();
    return { el, redraw, showResult: redraw, showIdle: redraw, showError: redraw, setChip: redraw, setActions: noop, setFoot: noop };
  }

  const guidelineChecks = () => plugins.filter((p) => isGuidelineTile(p) && rules.isEnabled(p.id));

  function drawSummary() {
    if (!summaryEl) return;
    const ctx = context();
    const checks = ctx.pdfKey ? guidelineChecks().map((p) => ({ plugin: p, result: resultOf(p.id), running: isRunningNow(p.id) })) : [];
    drawGuidelineSummary(summaryEl, checks, { open: (view) => baseHelpers.openResultsView?.(view), analysing: Boolean(ctx.analysing) });
  }

  function viewOf(p, ctx) {
    if (p.kind === 'feature' || p.kind === 'tab') return mountSection(p);
    if (isGuidelineTile(p)) return guidelineCard(p);
    if (p.headOnly) return headOnlySection(p, hostOf(p), () => (p.kind === 'instant' ? contained(p.compute, ctx) : results.get(drawnKey, p.id)));
    return pluginSection(p, hostOf(p));
  }

  function render({ autoRun = false } = {}) {
    sectionEl?.replaceChildren();
    for (const el of Object.values(groupEls)) el?.replaceChildren();
    views.clear();
    const ctx = context();
    drawnKey = ctx.pdfKey || '';
    if (!drawnKey) {
      drawSummary();
      return;
    }
    for (const id of live.keys()) if (!running.has(id)) live.delete(id);
    paused.clear();
    failed.clear();
    for (const p of plugins) {
      if (p.kind === 'lookup' || p.elsewhere || !rules.isEnabled(p.id)) continue;
      const view = viewOf(p, ctx);
      if (!view) continue;
      views.set(p.id, view);
      (p.group ? groupEls[p.group] : sectionEl)?.append(view.el);
      if (p.kind === 'instant') drawInstant(p, view, ctx);
      else if (p.kind === 'async') drawAsync(p, view, autoRun);
    }
    drawSummary();
  }

  function refresh(id) {
    const p = rules.byId.get(id);
    const view = views.get(id);
    if (p?.kind === 'instant' && view && rules.isEnabled(id)) drawInstant(p, view, context());
  }

  function record(id) {
    const p = rules.byId.get(id);
    const ctx = context();
    if (!p?.elsewhere || !ctx.pdfKey || !rules.isEnabled(id)) return null;
    const result = p.kind === 'instant' ? contained(p.compute, ctx) : results.get(ctx.pdfKey, id);
    if (result === null || result === undefined) return null;
    return {
      note: p.headNote ? contained(p.headNote, result) ?? null : null,
      open: () => contained(p.open ?? noop, result, helpers),
    };
  }

  function collectIssues() {
    const pdfKey = context().pdfKey;
    if (!pdfKey) return [];
    return plugins.flatMap((p) => {
      if (!p.issues || !rules.isEnabled(p.id)) return [];
      const result = results.get(pdfKey, p.id);
      const items = result === null ? null : contained(p.issues, result);
      return Array.isArray(items) && items.length > 0 ? [{ title: p.label, items }] : [];
    });
  }

  function watch(id, redraw) {
    if (!watchers.has(id)) watchers.set(id, new Set());
    watchers.get(id).add(redraw);
    return () => watchers.get(id)?.delete(redraw);
  }

  // A guideline container's dashboard in the results panel.
  function openPanel(id) {
    const p = rules.byId.get(id);
    if (!p) return;
    baseHelpers.openResultsView?.(dashboardView(p, {
      getResult: () => resultOf(id),
      isRunning: () => isRunningNow(id),
      wasPaused: () => paused.has(id),
      run: () => runCheck(p),
      pause: () => {
        const run = running.get(id);
        if (run) stop(run);
      },
      browse: (guide) => helpers.openGuides(id, guide),
      subscribe: (redraw) => watch(id, redraw),
    }));
  }

  function setEnabled(id, value) {
    if (!rules.byId.has(id)) return;
    settings.set(ENABLED_KEY, id, value);
    render({ autoRun: Boolean(value) });
    checksModal?.redraw();
    onToggle(id, Boolean(value));
  }

  function setAutoRun(id, value) {
    if (!rules.byId.has(id)) return;
    settings.set(AUTORUN_KEY, id, value);
    checksModal?.redraw();
    onAutoRun(id, Boolean(value));
  }

  // The online services live with Customize, whose pane manages their keys.
  const onlineServices = customize?.services?.core ? createOnlineServices({ core: customize.services.core }) : null;
  const checksModal = customize ? createChecksModal({
    ...customize, services: onlineServices, plugins, rules, setEnabled, setAutoRun,
  }) : null;
  onlineServices?.onOpenSettings(() => checksModal.open('Online services'));
  // The guideline browser hands a container its result: an instant one's is computed.
  const browserResult = (id) => {
    const p = rules.byId.get(id);
    return p?.kind === 'instant' && context().pdfKey ? contained(p.compute, context()) ?? null : storedResult(id);
  };
  guidesBrowser = guides ? createGuidesBrowser({
    ...guides, plugins, helpers, storedResult: browserResult,
  }) : null;

  return {
    render,
    refresh,
    record,
    isEnabled: rules.isEnabled,
    isActive: rules.isActive,
    isAutoRun: rules.isAutoRun,
    setEnabled,
    setAutoRun,
    plugins: () => plugins,
    collectIssues,
    storedResult,
    openChecksModal: (facet) => checksModal?.open(typeof facet === 'string' ? facet : undefined),
    openGuidesModal: (containerId, guide) => guidesBrowser?.open(containerId, guide),
    openPanel,
    onlineServices,
  };
}

// What a plugin record must hold, and the rules that say which plugins are included, active and
// running by themselves, from the records and the stored settings.
import { AUTORUN_KEY, ENABLED_KEY } from './plugin-store.js';

const KINDS = ['instant', 'async', 'feature', 'tab', 'lookup'];
const GROUPS = ['guidelines'];
const OPTIONAL_FUNCTIONS = ['summary', 'issues', 'headerBar', 'headNote', 'chipAction', 'mount', 'tally'];

const isText = (value) => typeof value === 'string' && value !== '';
const isFunction = (value) => typeof value === 'function';

// An async guideline container draws as a tile of the Guidelines place, not through render.
export const isGuidelineTile = (p) => p.kind === 'async' && p.group === 'guidelines' && !p.headOnly;

// The problems of one record, each a message; none for a valid plugin.
export function checkPlugin(p) {
  const problems = [];
  for (const name of ['id', 'label', 'facet', 'description']) {
    if (!isText(p?.[name])) problems.push(`${name} missing`);
  }
  if (!p || typeof p !== 'object') return problems;
  if (!KINDS.includes(p.kind)) problems.push(`kind ${JSON.stringify(p.kind) ?? 'undefined'} is not one of ${KINDS.join(', ')}`);
  if (p.kind === 'instant' && !isFunction(p.compute)) problems.push('an instant check needs compute(ctx)');
  if (p.kind === 'async' && !isFunction(p.run)) problems.push('an async check needs run(ctx, opts)');
  const drawsItself = isFunction(p.render) || (p.headOnly && isFunction(p.open));
  if ((p.kind === 'instant' || p.kind === 'async') && !isGuidelineTile(p) && !drawsItself) {
    problems.push('a check needs render(result, body, helpers), or headOnly with open(result, helpers)');
  }
  if (p.kind === 'tab' && !isText(p.tab)) problems.push('a tab needs tab: <id>');
  if (p.kind === 'lookup') {
    for (const name of ['parent', 'under', 'sends']) {
      if (!isText(p[name])) problems.push(`a look-up needs ${name}`);
    }
  }
  for (const name of OPTIONAL_FUNCTIONS) {
    if (p[name] !== undefined && !isFunction(p[name])) problems.push(`${name} must be a function`);
  }
  if (p.about !== undefined && !isFunction(p.about?.build)) problems.push('about needs build(body, helpers, result)');
  if (p.group !== undefined && !GROUPS.includes(p.group)) problems.push(`group ${JSON.stringify(p.group)} is not a known group`);
  return problems;
}

// The valid records, in order; each invalid one is left out with its reasons on the console.
export function validPlugins(records) {
  return records.filter((p) => {
    const problems = checkPlugin(p);
    if (problems.length > 0) console.error(`check "${p?.id}" left out: ${problems.join('; ')}`);
    return problems.length === 0;
  });
}

// settings: the host's stored maps (get(key, id) → boolean or undefined).
export function createPluginRules(plugins, settings) {
  const byId = new Map(plugins.map((p) => [p.id, p]));

  function isEnabled(id, seen = new Set()) {
    const p = byId.get(id);
    if (!p || seen.has(id)) return false;
    seen.add(id);
    if (Array.isArray(p.anyOf)) return p.anyOf.some((other) => isEnabled(other, seen));
    if (p.withParent || p.always) return true;
    if (p.partOf) return isEnabled(p.partOf, seen);
    return settings.get(ENABLED_KEY, id) ?? p.default !== false;
  }

  function isActive(id, seen = new Set()) {
    const p = byId.get(id);
    if (!p || seen.has(id)) return false;
    seen.add(id);
    return isEnabled(id) && (!p.parent || isActive(p.parent, seen));
  }

  function isAutoRun(id) {
    const p = byId.get(id);
    if (!p || (p.kind !== 'async' && p.kind !== 'lookup')) return false;
    if (p.withParent) return true;
    return settings.get(AUTORUN_KEY, id) ?? (typeof p.autoRun === 'boolean' ? p.autoRun : !p.manual);
  }

  return { byId, isEnabled, isActive, isAutoRun };
}

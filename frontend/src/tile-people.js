// The Authors and Affiliations tiles as far as the counts carry them: the number and its state.
// Their panes (the registry look-ups and the mapping) are not built yet and say so.
const notBuilt = (what) => () => `${what} is not shown here yet.`;

const affiliationsOf = (ctx) => {
  const list = ctx.crosscheck?.authors?.affiliations;
  return Array.isArray(list) ? list.length : null;
};

const needsReview = (ctx, key) => ctx.counts?.tiles?.[key]?.state === 'needs_review';

export const authorsTile = {
  key: 'authors',
  label: 'Authors',
  description: 'How many authors the title page lists, each looked up in OpenAlex, ORCID and Semantic Scholar.',
  tile(ctx) {
    if (ctx.counts?.authorsPending) return { value: null, pending: true };
    const value = typeof ctx.counts?.authors === 'number' ? ctx.counts.authors : null;
    return { value, tentative: needsReview(ctx, 'authors') };
  },
  pane: { title: 'Authors', count: (ctx) => ctx.counts?.authors ?? null, about: '', empty: notBuilt('The author list') },
};

export const affiliationsTile = {
  key: 'affiliations',
  label: 'Affiliations',
  description: 'The affiliations, and which authors each one belongs to, each matched in the Research Organization Registry.',
  tile(ctx) {
    if (ctx.counts?.authorsPending) {
      return { value: null, pending: true, pendingTitle: 'Still reading the affiliations from the title page; the number appears when that is done.' };
    }
    return { value: affiliationsOf(ctx), tentative: needsReview(ctx, 'affiliations') };
  },
  pane: { title: 'Affiliations', count: affiliationsOf, about: '', empty: notBuilt('The affiliation mapping') },
};

// Addresses outside the application that views link to. They are settings, not behaviour: the
// query keys the searches use are fixed.
export const OUTSIDE_LINKS = {
  openalexAccount: 'https://openalex.org/settings/api',
  semanticScholarKeyForm: 'https://www.semanticscholar.org/product/api#api-key-form',
  doiResolver: 'https://doi.org/',
  scholarSearch: 'https://scholar.google.com/scholar',
  webSearch: 'https://www.google.com/search',
  openalexAuthors: 'https://openalex.org/authors',
  openalexWorks: 'https://openalex.org/works',
  orcidRecord: 'https://orcid.org/',
  orcidSearch: 'https://orcid.org/orcid-search/search',
  semanticScholarSearch: 'https://www.semanticscholar.org/search',
  pubmedSearch: 'https://pubmed.ncbi.nlm.nih.gov/',
  // The publishers' and style manuals' pages behind the formatting rules.
  aiaa: 'https://aiaa.org/publications/journals/journal-author/guidelines-for-journal-figures-and-tables/',
  icmje: 'https://www.icmje.org/recommendations/browse/manuscript-preparation/preparing-for-submission.html',
  cmos: 'https://www.chicagomanualofstyle.org/',
  // The maker's own pages and address: placeholders on a reserved name until the release sets them.
  terms: 'https://vantorel-doriv.example/terms',
  privacy: 'https://vantorel-doriv.example/privacy',
  download: 'https://vantorel-doriv.example/download',
  contact: 'beta@vantorel-doriv.example',
  // The models' licences.
  apacheLicense: 'https://www.apache.org/licenses/LICENSE-2.0',
  mitLicense: 'https://opensource.org/license/mit',
};

// A link taken from registry data, or null when it is not a web address.
export function webHref(value) {
  const text = typeof value === 'string' ? value.trim() : '';
  return /^https?:\/\/[^\s]+$/i.test(text) ? text : null;
}

export const doiHref = (doi) => {
  const text = typeof doi === 'string' ? doi.trim().replace(/^https?:\/\/(dx\.)?doi\.org\//i, '') : '';
  return /^10\.\S+$/.test(text) ? `${OUTSIDE_LINKS.doiResolver}${encodeURI(text)}` : null;
};

export const scholarHref = (query) => `${OUTSIDE_LINKS.scholarSearch}?${new URLSearchParams({ q: String(query ?? '') })}`;

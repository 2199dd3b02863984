/*
 * herr.cpp - the SQLSTATE table and the lists of diagnostic records.
 *
 * A list is a chain from the newest record to the oldest; each record
 * knows its position, so the count is the newest position + 1.  The list
 * operations here work on a bare chain.  The handle helpers at the end are
 * what bodies call: they take the handle's diagnostic guard around every
 * change, because a refused second call pushes S1010 under the
 * process-wide lock while the running call's body may push without it.
 */
#include <stdlib.h>
#include <string.h>

#include <new>

#include "vuri.h"

const sqlerrmsg_t sqlerrmsg_tab[en_sqlstate_end + 1] = {
#define DM_ERR_ROW(state, text) {en_##state, #state, text},
    DM_SQLSTATE_ROWS(DM_ERR_ROW)
#undef DM_ERR_ROW
    {en_sqlstate_end, nullptr, nullptr},
};

const char *const sqlerrhd = "[Vuri][Driver Manager]";

dm_err_t *_duzavo_pushsqlerr(dm_err_t *herr, int code, const char *msg) {
  char *copy = nullptr;
  if (msg != nullptr) {
    copy = strdup(msg);
    if (copy == nullptr) return herr;
  }
  if (herr != nullptr && herr->position + 1 >= DM_MAX_ERR_RECORDS) {
    /* Full: the newest slot shows the last error posted. */
    free(herr->message);
    herr->code = code;
    herr->message = copy;
    return herr;
  }
  dm_err_t *rec = new (std::nothrow) dm_err_t;
  if (rec == nullptr) {
    /* Keep what the handle already holds rather than lose it all. */
    free(copy);
    return herr;
  }
  rec->code = code;
  rec->position = herr != nullptr ? herr->position + 1 : 0;
  rec->message = copy;
  rec->older = herr;
  return rec;
}

dm_err_t *_duzavo_popsqlerr(dm_err_t *herr) {
  if (herr == nullptr) return nullptr;
  dm_err_t *older = herr->older;
  free(herr->message);
  delete herr;
  return older;
}

void _duzavo_freesqlerrlist(dm_err_t *herr) {
  while (herr != nullptr) herr = _duzavo_popsqlerr(herr);
}

int error_rec_count(const dm_err_t *herr) {
  return herr != nullptr ? herr->position + 1 : 0;
}

dm_err_t *get_nth_error(dm_err_t *herr, int n) {
  while (herr != nullptr && herr->position != n) herr = herr->older;
  return herr;
}

/* The table row of a code, or NULL; the scan stops at the end entry. */
static const sqlerrmsg_t *find_row(int code, const sqlerrmsg_t *tab) {
  for (; tab->code != en_sqlstate_end; tab++)
    if (tab->code == code) return tab;
  return nullptr;
}

const char *_duzavo_getsqlstate(const dm_err_t *herr, const sqlerrmsg_t *tab) {
  if (herr == nullptr || tab == nullptr) return nullptr;
  /* Records posted as S1009 read as HY009 everywhere. */
  int code = herr->code == en_S1009 ? en_HY009 : herr->code;
  const sqlerrmsg_t *row = find_row(code, tab);
  return row != nullptr ? row->stat : nullptr;
}

const char *_duzavo_getsqlerrmsg(const dm_err_t *herr,
                                 const sqlerrmsg_t *tab) {
  if (herr == nullptr) return nullptr;
  if (herr->message != nullptr) return herr->message;
  if (tab == nullptr) return nullptr;
  const sqlerrmsg_t *row = find_row(herr->code, tab);
  return row != nullptr ? row->msg : nullptr;
}

/* ------------------------------------------------------------------------
 * Handle helpers.
 * --------------------------------------------------------------------- */

void _duzavo_post_error_msg(dm_handle_t *h, int code, const char *msg) {
  std::lock_guard<std::mutex> g(h->herr_lock);
  h->herr.store(_duzavo_pushsqlerr(h->herr.load(), code, msg),
                std::memory_order_release);
}

void _duzavo_post_error(dm_handle_t *h, int code) {
  _duzavo_post_error_msg(h, code, nullptr);
}

dm_handle_t::~dm_handle_t() {
  _duzavo_freesqlerrlist(herr.exchange(nullptr));
  if (dm_drvrec_t *rec = drvrec.exchange(nullptr)) _duzavo_free_drvrec(rec);
}

void _duzavo_clear_diag_slow(dm_handle_t *h) {
  dm_err_t *list;
  {
    std::lock_guard<std::mutex> g(h->herr_lock);
    list = h->herr.exchange(nullptr);
  }
  _duzavo_freesqlerrlist(list);
  /* The diagnostic calls read the cached driver record under diag_lock,
   * whatever call is inside the handle. */
  if (h->drvrec.load(std::memory_order_acquire) == nullptr) return;
  dm_drvrec_t *rec;
  {
    std::lock_guard<std::mutex> g(h->diag_lock);
    rec = h->drvrec.exchange(nullptr);
  }
  if (rec != nullptr) _duzavo_free_drvrec(rec);
}

int _duzavo_diag_count(dm_handle_t *h) {
  std::lock_guard<std::mutex> g(h->herr_lock);
  return error_rec_count(h->herr.load());
}

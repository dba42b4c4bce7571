// array.sort([compare]): a stable merge sort over the array's values, ordered either by the
// language's comparison or by a script comparator returning a number (<0, 0, >0).
#include <string.h>

#include <vector>

#include "baselib_common.h"
#include "sqlibhelpers.h"

namespace sqbase {
namespace {

// One value to sort, with what the built-in comparison needs read out once.
struct SortItem {
  HSQOBJECT obj;
  SQObjectType type;
  SQInteger i;
  SQFloat f;
  const SQChar* s;
  SQInteger len;
};

class Sorter {
 public:
  // root: the root table, held on the stack for the whole sort
  Sorter(HSQUIRRELVM v, SQInteger comparator, const HSQOBJECT& root) : v_(v), comparator_(comparator), root_(root) {}

  // Sorts items in place; false if a comparison raised an error (already set on the VM).
  bool Sort(std::vector<SortItem>& items) {
    buffer_.resize(items.size());
    return MergeSort(items.data(), buffer_.data(), items.size());
  }

 private:
  static constexpr size_t kInsertionLimit = 8;

  bool MergeSort(SortItem* a, SortItem* tmp, size_t n) {
    if (n <= kInsertionLimit) return InsertionSort(a, n);
    size_t half = n / 2;
    if (!MergeSort(a, tmp, half) || !MergeSort(a + half, tmp, n - half)) return false;
    int c = 0;
    if (!Compare(a[half - 1], a[half], c)) return false;
    if (c <= 0) return true;  // the halves are already in order
    memcpy(static_cast<void*>(tmp), a, half * sizeof(SortItem));
    size_t i = 0, j = half, k = 0;
    while (i < half && j < n) {
      if (!Compare(tmp[i], a[j], c)) return false;
      a[k++] = c <= 0 ? tmp[i++] : a[j++];
    }
    while (i < half) a[k++] = tmp[i++];
    return true;
  }

  bool InsertionSort(SortItem* a, size_t n) {
    for (size_t i = 1; i < n; ++i) {
      SortItem x = a[i];
      size_t j = i;
      while (j > 0) {
        int c = 0;
        if (!Compare(a[j - 1], x, c)) return false;
        if (c <= 0) break;
        a[j] = a[j - 1];
        --j;
      }
      a[j] = x;
    }
    return true;
  }

  bool Compare(const SortItem& a, const SortItem& b, int& out) {
    return comparator_ ? CallComparator(a, b, out) : CompareValues(a, b, out);
  }

  bool CallComparator(const SortItem& a, const SortItem& b, int& out) {
    // the comparator's 'this' is the root table, not the array
    HSQOBJECT args[3] = {root_, a.obj, b.obj};
    if (SQ_FAILED(sq_callvalues(v_, comparator_, args, 3))) return false;
    bool ok = true;
    switch (sq_gettype(v_, -1)) {
      case OT_INTEGER: {
        SQInteger r = 0;
        sq_getinteger(v_, -1, &r);
        out = r < 0 ? -1 : r > 0 ? 1 : 0;
        break;
      }
      case OT_FLOAT: {
        SQFloat r = 0;
        sq_getfloat(v_, -1, &r);
        out = r < 0 ? -1 : r > 0 ? 1 : 0;
        break;
      }
      default:
        ok = false;
        break;
    }
    sq_poptop(v_);
    if (!ok) sq_throwerror(v_, "numeric value expected as return value of the compare function");
    return ok;
  }

  bool CompareValues(const SortItem& a, const SortItem& b, int& out) {
    bool an = (a.type & SQOBJECT_NUMERIC) != 0, bn = (b.type & SQOBJECT_NUMERIC) != 0;
    if (an && bn) {
      if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
        out = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
      } else {
        out = a.f < b.f ? -1 : a.f > b.f ? 1 : 0;
      }
      return true;
    }
    if (a.type == OT_STRING && b.type == OT_STRING) {
      SQInteger common = a.len < b.len ? a.len : b.len;
      int c = memcmp(a.s, b.s, static_cast<size_t>(common));
      out = c < 0 ? -1 : c > 0 ? 1 : a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
      return true;
    }
    if (a.type != b.type && (a.type == OT_NULL || b.type == OT_NULL)) {  // null sorts first
      out = a.type == OT_NULL ? -1 : 1;
      return true;
    }
    // Everything else is the VM's comparison (_cmp, and the error for values that do not
    // compare). sq_cmp reports failure only through the last error, so that is cleared first.
    sq_reseterror(v_);
    sq_pushobject(v_, a.obj);
    sq_pushobject(v_, b.obj);
    SQInteger c = sq_cmp(v_);
    sq_pop(v_, 2);
    sq_getlasterror(v_);
    bool failed = sq_gettype(v_, -1) != OT_NULL;
    sq_poptop(v_);
    out = c < 0 ? -1 : c > 0 ? 1 : 0;
    return !failed;
  }

  HSQUIRRELVM v_;
  SQInteger comparator_;  // nonzero: the stack index of the compare function
  HSQOBJECT root_;
  std::vector<SortItem> buffer_;
};

}  // namespace

SQInteger ArraySort(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, 1);
  if (n <= 1) return 0;
  SQInteger comparator = sq_gettop(v) > 1 ? 2 : 0;
  // A private copy keeps every value alive even if a comparator changes the array.
  if (SQ_FAILED(sq_clone(v, 1))) return SQ_ERROR;
  SQInteger hold = sq_gettop(v);
  std::vector<SortItem> items(static_cast<size_t>(n));
  for (SQInteger k = 0; k < n; ++k) {
    SortItem& it = items[static_cast<size_t>(k)];
    PushElement(v, hold, k);
    sq_getstackobj(v, -1, &it.obj);
    it.type = sq_gettype(v, -1);
    it.i = 0;
    it.f = 0;
    it.s = nullptr;
    it.len = 0;
    if (it.type == OT_INTEGER) {
      sq_getinteger(v, -1, &it.i);
      it.f = static_cast<SQFloat>(it.i);
    } else if (it.type == OT_FLOAT) {
      sq_getfloat(v, -1, &it.f);
    } else if (it.type == OT_STRING) {
      sq_getstringandsize(v, -1, &it.s, &it.len);
    }
    sq_poptop(v);
  }
  sq_pushroottable(v);
  HSQOBJECT root;
  sq_getstackobj(v, -1, &root);
  Sorter sorter(v, comparator, root);
  if (!sorter.Sort(items)) return SQ_ERROR;
  for (SQInteger k = 0; k < n; ++k) {
    sq_pushinteger(v, k);
    sq_pushobject(v, items[static_cast<size_t>(k)].obj);
    if (SQ_FAILED(sq_rawset(v, 1))) {  // a comparator shrank the array
      sq_reseterror(v);
      break;
    }
  }
  sq_settop(v, hold - 1);
  return 0;
}

}  // namespace sqbase

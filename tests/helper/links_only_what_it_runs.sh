#!/usr/bin/env bash
# The root helper holds the code it runs and no more: no Qt, none of the
# window's session (its state machine, the background log-in, the usage
# report, the pages it shows) and none of the finder's reader and window
# side (the record table and its indexes, the view, its filters, the Update
# command): the list is only checked while it streams.
#   links_only_what_it_runs.sh HELPER
set -euo pipefail
helper=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

needed=$(readelf --dynamic --wide "$helper" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "needed: $(tr '\n' ' ' <<<"$needed")"
! grep -q '^libQt' <<<"$needed" || fail "the helper links Qt"

symbols=$(nm --demangle --defined-only "$helper")
for name in COnlineSession:: CBackgroundLogin:: CRepeatGate:: SendUsageReport BuildUsageReportBody \
            EnsureDashboardInstalled ShowPage OnHome CHotspotList:: CCategoryIndex:: CCategoryValues:: \
            CRecordOrder:: CSearchedTexts:: CTextArena:: CBackgroundNumbering:: CHotspotView:: CFilterBox:: \
            RunHotspotUpdate; do
  ! grep -qF -- " $name" <<<"$symbols" || fail "the helper holds $name"
done
echo "defined symbols: $(wc -l <<<"$symbols"), none of the window's session or the finder's reader and window side"

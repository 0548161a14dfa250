# The zipped lists hold the listings of the run byte for byte, deflated, under
# their own names, stamped with the run's start; a second run of the same
# board at the same moment gives the same archives, byte for byte.
set -eu
python3 - <<'PY'
import zipfile

def check(archive, members):
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
        assert [i.filename for i in infos] == [m for m, _ in members], (archive, [i.filename for i in infos])
        for info, (_, path) in zip(infos, members):
            with open(path, 'rb') as f:
                assert z.read(info) == f.read(), (archive, path)
            assert info.compress_type == zipfile.ZIP_DEFLATED, (archive, path)
            assert info.date_time == (1990, 8, 15, 9, 30, 0), (archive, info.date_time)
        assert z.testzip() is None, archive

check('ALLFILES.ZIP', [('ALLFILES.TXT', 'ALLFILES.TXT'), ('ALLFILES.ANS', 'ALLFILES.ANS')])
check('lists/NEWFILES.ZIP', [('NEWFILES.TXT', 'NEWFILES.TXT'), ('NEWFILES.ANS', 'NEWFILES.ANS')])
PY
first=$(mktemp -d)
trap 'rm -rf "$first"' EXIT
cp ALLFILES.ZIP lists/NEWFILES.ZIP "$first/"
env LD_PRELOAD="$QELT_FAULT_SHIM" QELT_CLOCK="$(date -d "$(cat "$QELT_E2E_CASE/clock")" +%s)" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  "$QELT_E2E_QELT" </dev/null >/dev/null
cmp "$first/ALLFILES.ZIP" ALLFILES.ZIP
cmp "$first/NEWFILES.ZIP" lists/NEWFILES.ZIP

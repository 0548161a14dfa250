# Makes the archives (with Python's zip writer) and the rows' settings:
# read takes DESCRIPT.ION alone, with the multi-line description joined;
# diz asks the archives as well, with continuation lines, and finds the
# file under a name in small letters; sync also writes
# DESCRIPT.ION back, and a second area on the same directory finds nothing
# left to do; sync-dry is that as a dry run.
set -euo pipefail
python3 - <<'PY'
import zipfile

def zip_of(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, (1990, 7, 29, 12, 0, 0)), data)

zip_of("up/game.zip", [("FILE_ID.DIZ", b"Space game, from its FILE_ID.DIZ\r\n")])
zip_of("up/nodesc.zip", [("FILE_ID.DIZ", b"Named in no DESCRIPT.ION line\r\n")])
PY
case $QELT_E2E_ROW in
  read) printf 'DESCRIPTION, READ\r\nAREA, Uploads, up/, /U\r\n' ;;
  diz) printf 'DESCRIPTION, READ\r\nDIZ\r\nEXTDESC, +\r\nAREA, Uploads, up/, /U\r\n' ;;
  sync*) printf 'DESCRIPTION, SYNC\r\nDIZ\r\nEXTDESC, +\r\nAREA, Uploads, up/, /U/W\r\nAREA, Again, up/, /U/W\r\n' ;;
esac >>QELT.CFG
if [ "$QELT_E2E_ROW" = diz ]; then mv up/DESCRIPT.ION up/descript.ion; fi
touch -d '1990-07-29 12:00:00' QELT.CFG up/*

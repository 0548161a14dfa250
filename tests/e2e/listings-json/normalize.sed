s|"path": "[^"]*/run/|"path": "RUN/|
s/"started": "[^"]*"/"started": "START"/
s/"version": "[^"]*"/"version": "VERSION"/

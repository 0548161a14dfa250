s/[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]/MM-DD-YYYY/g
s/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/HH:MM:SS/g
s/"started": "[^"]*"/"started": "START"/
s/"version": "[^"]*"/"version": "VERSION"/

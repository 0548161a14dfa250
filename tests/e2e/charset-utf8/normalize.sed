s/"started": "[^"]*"/"started": "START"/

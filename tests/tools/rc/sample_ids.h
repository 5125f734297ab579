// Identifiers of the round-trip script.
#define IDD_FIRST 201
#define IDD_EMPTY 202
#define IDC_FIELD 1001
#define IDS_ODD 301
#define IDS_EMPTY 302
#define IDI_PROGRAM (100 + 28)

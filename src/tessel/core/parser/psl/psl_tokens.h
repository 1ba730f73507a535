// Token codes of the PSL scanner and parser. The operator conversion table
// (psl_conv_op) is keyed by these numbers and the parser's semantic actions
// pass them to the expression makers, so the grammar declares its tokens
// with exactly these values.
//
//   int type = psl_conv_op(env, TOK2PSL, TKALWAYS); // PSL_ALWAYS
//
// Only the codes that the table or the makers use are named here; the
// punctuation and reserved tokens get their codes from the grammar.
#pragma once

enum PslTokenCode {
  TKEOF = 258,
  TKNUMBER = 262, // integer
  TKREALNUMBER = 263,
  TKWORDNUMBER = 264,
  TKTRUE = 266,
  TKFALSE = 267,
  TKUNSIGNEDWORDNUMBER = 268, // used by the makers only
  TKSIGNEDWORDNUMBER = 269,   // used by the makers only
  TKSERE = 273,               // the following codes up to TKFAILURE: makers only
  TKSERECONCAT = 274,
  TKSEREFUSION = 275,
  TKSERECOMPOUND = 276,
  TKSEREREPEATED = 277,
  TKCONS = 278,
  TKCONCATENATION = 279,
  TKREPLPROP = 280,
  TKARRAY = 281,
  TKCONTEXT = 282,
  TKATOM = 283, // identifier or quoted string
  TKFAILURE = 284,
  TKITE = 285,
  TKINF = 339,
  TKFORALL = 351,
  TKFORANY = 352,
  TKBOOLEAN = 357,
  TKCASE = 358,
  TKRANGE = 369,
  TKPIPEMINUSGT = 370, // |->
  TKPIPEEQGT = 371,    // |=>
  TKDOT = 372,
  TKCOMMA = 380,
  TKALWAYS = 385,
  TKNEVER = 386,
  TKEVENTUALLYBANG = 387,
  TKWITHINBANG = 388,
  TKWITHIN = 389,
  TKWITHINBANG_ = 390,
  TKWITHIN_ = 391,
  TKWHILENOTBANG = 392,
  TKWHILENOT = 393,
  TKWHILENOTBANG_ = 394,
  TKWHILENOT_ = 395,
  TKNEXT_EVENT_ABANG = 396,
  TKNEXT_EVENT_A = 397,
  TKNEXT_EVENT_EBANG = 398,
  TKNEXT_EVENT_E = 399,
  TKNEXT_EVENTBANG = 400,
  TKNEXT_EVENT = 401,
  TKNEXT_ABANG = 402,
  TKNEXT_EBANG = 403,
  TKNEXT_A = 404,
  TKNEXT_E = 405,
  TKNEXTBANG = 406,
  TKNEXT = 407,
  TKBEFOREBANG = 409,
  TKBEFORE = 410,
  TKBEFOREBANG_ = 411,
  TKBEFORE_ = 412,
  TKUNTILBANG = 413,
  TKUNTIL = 414,
  TKUNTILBANG_ = 415,
  TKUNTIL_ = 416,
  TKABORT = 417,
  TKG = 421,
  TKXBANG = 422,
  TKX = 423,
  TKF = 424,
  TKU = 425,
  TKW = 426,
  TKEG = 427,
  TKEX = 428,
  TKEF = 429,
  TKAG = 430,
  TKAX = 431,
  TKAF = 432,
  TKA = 433,
  TKE = 434,
  TKIN = 435,
  TKUNION = 436,
  TKCOLON = 438,
  TKPIPEPIPE = 440, // ||
  TKAMPERSANDAMPERSAND = 441,
  TKMINUSGT = 442,   // ->
  TKLTMINUSGT = 443, // <->
  TKPIPE = 444,
  TKOR = 446,
  TKCARET = 449,
  TKXOR = 450,
  TKXNOR = 451,
  TKAMPERSAND = 454,
  TKEQEQ = 456,
  TKBANGEQ = 457,
  TKEQ = 460,
  TKGT = 461,
  TKGE = 462,
  TKLT = 463,
  TKLE = 464,
  TKLTLT = 465,
  TKGTGT = 466,
  TKSELECT = 467,
  TKPLUS = 470,
  TKMINUS = 471,
  TKSTAR = 472,
  TKSLASH = 473,
  TKMOD = 474,
  TKBANG = 476,
  TKTILDE = 477,
  TKLBSPLAT = 478,   // [*
  TKLBEQ = 479,      // [=
  TKLBMINUSGT = 480, // [->
  TKLBPLUSRB = 481,  // [+]
  TKBOOL = 483,
  TKWRESIZE = 484,
  TKWSIZEOF = 485,
  TKTOINT = 486,
  TKUWCONST = 487,
  TKBITSELECTION = 488, // makers only
  TKUMINUS = 489,       // makers only
  TKSWCONST = 490,
  TKWORD1 = 491,
  TKSIGNED = 492,
  TKUNSIGNED = 493,
  TKEXTEND = 494,
  TKBIGNUMBER = 495, // an integer past 32 bits, as text
};

// Tokenizer for Squirrel source read one character at a time through a reader callback.
#pragma once
#include <string>
#include "squirrel.h"

enum SQToken {
  TK_EOS = 0,
  // single characters are their own code (1..255)
  TK_IDENTIFIER = 258, TK_STRING_LITERAL, TK_INTEGER, TK_FLOAT,
  TK_BASE, TK_DELETE, TK_EQ, TK_NE, TK_LE, TK_GE, TK_SWITCH, TK_ARROW, TK_AND, TK_OR, TK_IF,
  TK_ELSE, TK_WHILE, TK_BREAK, TK_FOR, TK_DO, TK_NULL, TK_FOREACH, TK_IN, TK_NEWSLOT,
  TK_MODULO, TK_LOCAL, TK_CLONE, TK_FUNCTION, TK_RETURN, TK_TYPEOF, TK_UMINUS, TK_PLUSEQ,
  TK_MINUSEQ, TK_CONTINUE, TK_YIELD, TK_TRY, TK_CATCH, TK_THROW, TK_SHIFTL, TK_SHIFTR,
  TK_RESUME, TK_DOUBLE_COLON, TK_CASE, TK_DEFAULT, TK_THIS, TK_PLUSPLUS, TK_MINUSMINUS,
  TK_3WAYSCMP, TK_USHIFTR, TK_CLASS, TK_EXTENDS, TK_CONSTRUCTOR, TK_INSTANCEOF, TK_VARPARAMS,
  TK___LINE__, TK___FILE__, TK_TRUE, TK_FALSE, TK_MULEQ, TK_DIVEQ, TK_MODEQ, TK_ATTR_OPEN,
  TK_ATTR_CLOSE, TK_STATIC, TK_ENUM, TK_CONST
};

struct SQLexer {
  SQLEXREADFUNC _readf = nullptr;
  SQUserPointer _up = nullptr;
  int _currdata = 0;  // current character, 0 at the end
  SQInteger _currentline = 1;
  SQInteger _currentcolumn = 0;
  SQInteger _lasttokenline = 1;
  SQInteger _lasttokencolumn = 0;
  SQInteger _prevtoken = -1;
  SQInteger _curtoken = -1;
  bool _reached_eof = false;
  std::string _longstr;
  std::string _error;  // set on a lexical error
  SQInteger _nvalue = 0;
  SQFloat _fvalue = 0;
  const char* _svalue() const { return _longstr.c_str(); }

  void Init(SQLEXREADFUNC rg, SQUserPointer up);
  SQInteger Lex();  // returns the next token, or -1 on a lexical error
  static const char* Tok2Str(SQInteger tok);

 private:
  void Next();
  bool LexBlockComment();
  void LexLineComment();
  SQInteger ReadID();
  SQInteger ReadString(int ndelim, bool verbatim);
  SQInteger ReadNumber();
  SQInteger Error(const char* msg) { if (_error.empty()) _error = msg; return -1; }
  SQInteger ReturnTok(SQInteger t) { _prevtoken = _curtoken; _curtoken = t; return t; }
  void AddUTF8(uint32_t cp);
};

<%
' Shared by the site's pages: the database, plain text as HTML, the page frame.
' The constants (ProjectName, MaxPerPage, AllowDownload, AllowCopyText and the
' about texts) come from const.asp, which the publication writes.

Dim SiteRoot
If InStr(1, Request.ServerVariables("SCRIPT_NAME"), "/Program/", 1) > 0 Then SiteRoot = "../" Else SiteRoot = ""

' The project's database is an SQLite file: the server needs the SQLite3 ODBC driver.
Function OpenDatabase()
  Dim conn
  Set conn = Server.CreateObject("ADODB.Connection")
  conn.Open "Driver={SQLite3 ODBC Driver};Database=" & Server.MapPath(SiteRoot & "Database/database.mdb") & ";ReadOnly=1;"
  Set OpenDatabase = conn
End Function

' A query with its values bound, never pasted into the text.
Function Query(conn, sql, params)
  Dim cmd, i
  Set cmd = Server.CreateObject("ADODB.Command")
  Set cmd.ActiveConnection = conn
  cmd.CommandText = sql
  cmd.CommandType = 1
  For i = 0 To UBound(params)
    cmd.Parameters.Append cmd.CreateParameter("p" & i, 202, 1, 4000, params(i))
  Next
  Set Query = cmd.Execute()
End Function

Function H(text)
  If IsNull(text) Or IsEmpty(text) Then H = "" Else H = Server.HTMLEncode(CStr(text))
End Function

Function DigitsOnly(text)
  Dim re
  Set re = New RegExp
  re.Pattern = "^[0-9]{2,202}$"
  If re.Test(text & "") Then DigitsOnly = text & "" Else DigitsOnly = ""
End Function

Function WholeNumber(text, fallback)
  Dim re
  Set re = New RegExp
  re.Pattern = "^[0-9]{1,6}$"
  WholeNumber = fallback
  If re.Test(text & "") Then
    If CLng(text) >= 1 Then WholeNumber = CLng(text)
  End If
End Function

' Record text keeps 26 katakana as the tokens Jn0; to Jn25;.
Function Unkana(text)
  Dim kana, i, s
  kana = Array(12468, 12460, 12462, 12464, 12466, 12470, 12472, 12474, 12485, 12487, 12489, 12509, 12505, 12503, 12499, 12497, 12532, 12508, 12506, 12502, 12500, 12496, 12482, 12480, 12478, 12476)
  If IsNull(text) Then
    Unkana = ""
    Exit Function
  End If
  s = CStr(text)
  For i = 0 To 25
    s = Replace(s, "Jn" & i & ";", ChrW(kana(i)))
  Next
  Unkana = s
End Function

Sub PageHead(title)
  Response.Write "<!DOCTYPE html><html><head><meta http-equiv=""Content-Type"" content=""text/html; charset=gb2312"">"
  Response.Write "<title>" & H(title) & "</title>"
  Response.Write "<link rel=""stylesheet"" href=""" & SiteRoot & "Stylesheet/style.css""></head>"
  If AllowCopyText = "NO" Then
    Response.Write "<body class=""nocopy"" oncopy=""return false"" oncontextmenu=""return false"" onselectstart=""return false"">"
  Else
    Response.Write "<body>"
  End If
  ' ProjectName is HTML already: the publication encoded it.
  Response.Write "<div class=""header""><a href=""" & SiteRoot & "index.asp"">" & ProjectName & "</a></div>"
End Sub

Sub PageLinks(base, page, pages)
  Dim i
  If pages <= 1 Then Exit Sub
  Response.Write "<div class=""pages"">"
  For i = 1 To pages
    If i = page Then
      Response.Write "<b>" & i & "</b> "
    Else
      Response.Write "<a href=""" & H(base & "&p=" & i) & """>" & i & "</a> "
    End If
  Next
  Response.Write "</div>"
End Sub

' The about texts are HTML already (the publication encoded them).
Sub PageFoot()
  Response.Write "<div class=""footer"">"
  Response.Write "<div>" & aboutVersion & "</div>"
  Response.Write "<div>制作人：" & aboutCreator & "　制作单位：" & aboutUnit & "　联系电话：" & aboutTel & "</div>"
  Response.Write "<div>网站：" & aboutHomepage & "　" & aboutCopyright & "</div>"
  If Not IsEmpty(aboutMemo) Then Response.Write "<div class=""memo"">" & aboutMemo & "</div>"
  Response.Write "</div></body></html>"
End Sub
%>
